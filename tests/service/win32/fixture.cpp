/*
 * Supplies the scratch directory and the whole-file helpers for the Windows tests. TempDir creates
 * a uniquely named directory and its destructor hands it to RemoveTree. The file helpers go
 * through LongPath, so tests can pass device names and deep paths.
 */
#include "fixture.h"

#include <vector>

#include "longpath.h"

namespace {

// Removes a tree through long paths, links without following them.
void RemoveTree(const std::wstring& dir)
{
    // dirs is the stack of directories still to be listed; order records each one as it is taken,
    // so a parent stands before its children.
    std::vector<std::wstring> dirs{LongPath(dir)}, order;
    while (!dirs.empty()) {
        std::wstring d = dirs.back();
        dirs.pop_back();
        order.push_back(d);
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW((d + L"\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = d + L"\\" + name;
            // DeleteFileW refuses a read-only file, so the attributes are reset before any
            // removal.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            bool dirEntry = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // A directory link is removed itself and never pushed, so what it points to keeps its
            // contents.
            bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if (dirEntry && !link)
                dirs.push_back(path);
            else if (dirEntry)
                RemoveDirectoryW(path.c_str());
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(h, &found));
        FindClose(h);
    }
    // RemoveDirectoryW needs an empty directory, so children go first: an order of root, b, b\c is
    // removed as b\c, b, root.
    for (auto at = order.rbegin(); at != order.rend(); ++at)
        RemoveDirectoryW(at->c_str());
}

} // namespace

TempDir::TempDir()
{
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // The process id separates test programs running at once, and the serial separates directories
    // within one process.
    static unsigned serial = 0;
    path_ = std::wstring(temp, n) + L"win32test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++serial);
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempDir::~TempDir() { RemoveTree(path_); }

std::wstring ChildPath()
{
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.rfind(L'\\') + 1) + L"win32_child.exe";
}

std::string ReadHostFile(const std::wstring& path)
{
    HANDLE f = CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return "(missing)";
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    // At the end of the file ReadFile succeeds with a count of zero, so the count has to be tested
    // too.
    while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0)
        bytes.append(buffer, n);
    CloseHandle(f);
    return bytes;
}

bool WriteHostFile(const std::wstring& path, const std::string& bytes)
{
    HANDLE f = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD done = 0;
    bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
    // CloseHandle stands first so that the handle is closed even when the write failed. A short
    // write also counts as failure.
    return CloseHandle(f) && ok;
}
