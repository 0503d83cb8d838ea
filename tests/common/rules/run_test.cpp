// A run that starts in a process where another has already ended, over the in-memory
// DOS layer: the tests and the fuzzers run many in one process, and each must start from
// the same state as the first, whatever the one before it counted or set.
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "fake_dos.h"
#include "parms.h"
#include "program.h"
#include "run.h"
#include "text.h"
#include "walk.h"

namespace {

bool EveryFile(StrView, const DirEntry&) { return true; }
bool CountFile(StrView, StrView, const DirEntry&) { return true; }

const ProgramDesc Walker = {
    .MessagePrefix = "RT: ",
    .EnvName = "RUNTEST",
    .FileFilter = EveryFile,
    .FileAction = CountFile,
    .Subdirs = SubdirRule::GlobalOnly,
};

// A whole run as a program makes it: the settings, the walk, its count, its end.
FakeResult Walk(const FakeSetup& setup)
{
    return FakeRunBody(setup, LoadRequest{8192, 0x1000}, [] {
        RunStart(Walker);
        ParseParms();
        DumpSettings();
        WalkDrive();
        Write("COUNT ");
        WriteLn(View(LongStr(ThisRun.FileCount)));
        EndRun(ReportPassedOver());
    });
}

TEST(Run, EachRunInOneProcessStartsAsTheFirstDid)
{
    FakeSetup plain;
    plain.Tail = "/D06/01/92";
    const FakeResult first = Walk(plain);
    ASSERT_EQ(first.Exit, 0) << first.Stdout;

    // A run that sets every switch, counts files and passes over a directory.
    FakeSetup busy;
    busy.Tail = "/L /G /D01/01/90 /T08:00";
    busy.Tree = {
        {"\\A.TXT", AttrArchive, 0, 10, 0},
        {"\\SUB", AttrDirectory, 0, 0, 0},
        {"\\SUB\\B.TXT", AttrArchive, 0, 20, 0},
        {"\\LOCKED", AttrDirectory, 0, 0, AccessDenied},
    };
    const FakeResult busyRun = Walk(busy);
    ASSERT_EQ(busyRun.Exit, ErrPassedOver) << busyRun.Stdout;
    ASSERT_NE(busyRun.Stdout.find("COUNT 2\r\n"), std::string::npos) << busyRun.Stdout;

    const FakeResult again = Walk(plain);
    EXPECT_EQ(again.Exit, first.Exit);
    EXPECT_EQ(again.Stdout, first.Stdout);
}

}  // namespace
