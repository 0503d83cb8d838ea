// A fixture for code that works on a prepared tree: the test builds the tree in a
// temporary directory, runs a piece of a program in a child process that the host
// back-end shows that directory to as drive C: (current directory anywhere on it), and
// inspects the tree afterwards. Console output goes to handle 1 and every error ends the
// process, hence the child (child.h).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "child.h"
#include "console.h"
#include "host.h"
#include "program.h"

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
    // runs body and ends the run with exit code 0 unless body ended it. Out holds the
    // lines after the banner.
    ChildResult RunInChild(const ProgramDesc& desc, const std::string& cwd, uint16_t heapParagraphs,
                           const std::function<void()>& body)
    {
        ChildSetup setup;
        setup.HeapParagraphs = heapParagraphs;
        setup.Drive = Drive;
        setup.Cwd = cwd;
        ChildResult r = ::RunInChild(setup, [&] {
            RunStart(desc);
            body();
            EndRun(0);
        });
        constexpr size_t BannerLines = 4;
        r.Out.erase(r.Out.begin(), r.Out.begin() + long(std::min(BannerLines, r.Out.size())));
        return r;
    }

    std::filesystem::path Drive;
};
