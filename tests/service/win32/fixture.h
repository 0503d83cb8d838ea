// What the Windows tests share: a fresh directory of their own, and whole files.
#pragma once

#include <windows.h>

#include <string>

// A directory made for one test under the temporary directory, removed with all it holds.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

// The test child (tests/windows/child.cpp), which lies beside the tests.
std::wstring ChildPath();

std::string ReadHostFile(const std::wstring& path);
bool WriteHostFile(const std::wstring& path, const std::string& bytes);
