#include "namesfile.h"

#include <gtest/gtest.h>

#include "drive.h"
#include "fixture.h"
#include "given.h"
#include "longpath.h"
#include "process.h"
#include "widetext.h"

namespace {

// The names this run gave reach the program it starts through the names file it
// inherits: a host name made since, which sorts before, takes the next alias there
// too, where a directory read for the first time would give it the first.
TEST(NamesFile, TheProgramsRunTakeTheNamesGiven)
{
    TempDir dir;
    std::wstring out = dir.Path() + L"\\names.txt";
    const std::string place = "\\C:\\names-test-dir";
    StartGivenNames();
    auto table = std::make_shared<DirTable>();
    table->Host = {"Meeting Notes 2026.txt"};
    table->Kind = {HostKind::File};
    NameDirTable(*table);
    ASSERT_STREQ(KeepGivenNames(place, table)->Dos[0].Text, "MEETIN~1.TXT");
    SetEnvironmentVariableW(L"WIN32_CHILD_OUT", out.c_str());
    SetEnvironmentVariableW(L"WIN32_CHILD_NAMES", WideText(place).c_str());
    for (bool handed : {true, false}) {
        ChildExit ended = {};
        if (handed) {
            NamesForChild names;
            ASSERT_EQ(RunChild(ChildPath(), L"win32_child.exe", ended), 0u);
            EXPECT_EQ(ReadHostFile(out), "MEETIN~2.TXT\nMEETIN~1.TXT\n");
        } else {
            ASSERT_EQ(RunChild(ChildPath(), L"win32_child.exe", ended), 0u);
            EXPECT_EQ(ReadHostFile(out), "MEETIN~1.TXT\nMEETIN~2.TXT\n");
        }
    }
    SetEnvironmentVariableW(L"WIN32_CHILD_OUT", nullptr);
    SetEnvironmentVariableW(L"WIN32_CHILD_NAMES", nullptr);
    StartGivenNames();
}

} // namespace
