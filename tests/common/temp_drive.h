// A fixture for code that works on a prepared tree: the test builds the tree in a
// temporary directory, runs a piece of a program in a child process that the host
// back-end shows that directory to as drive C: (current directory anywhere on it), and
// inspects the tree afterwards. Console output goes to handle 1 and every error ends the
// process, hence the child and the pipe. child.h runs code on an empty drive at its root.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "host.h"
#include "program.h"

using Lines = std::vector<std::string>;

struct ChildRun {
    Lines Out;  // the lines after the banner; an unended last line is marked
    int Exit;
};

class TempDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/drive_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Drive = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(Drive); }

    void Dir(const std::string& path) { std::filesystem::create_directories(Drive / path); }
    void File(const std::string& path, const std::string& content = "")
    {
        std::filesystem::create_directories((Drive / path).parent_path());
        std::ofstream(Drive / path) << content;
    }

    // Starts desc in a child with its current directory at cwd (relative to the drive),
    // runs body and ends the run with exit code 0 unless body ended it.
    ChildRun RunInChild(const ProgramDesc& desc, const std::string& cwd, uint16_t heapParagraphs,
                        const std::function<void()>& body)
    {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            setenv("DOSDRIVE", Drive.c_str(), 1);
            if (chdir((Drive / cwd).c_str()) != 0)
                _exit(99);
            char name[] = "drive_test";
            char* argv[] = {name, nullptr};
            HostStart(1, argv, LoadRequest{8192, heapParagraphs});
            RunStart(desc);
            body();
            EndRun(0);
        }
        close(out[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        close(out[0]);
        int status = 0;
        waitpid(child, &status, 0);

        constexpr size_t BannerLines = 4;
        Lines lines = SplitLines(text);
        lines.erase(lines.begin(), lines.begin() + long(std::min(BannerLines, lines.size())));
        return ChildRun{lines, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    std::filesystem::path Drive;

private:
    static Lines SplitLines(const std::string& text)
    {
        Lines lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        if (start < text.size())
            lines.push_back(text.substr(start) + "<no line end>");
        return lines;
    }
};
