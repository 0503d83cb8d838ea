// The console frame: banner, error exit with its messages, closing notice, the exit
// chain, Ctrl-C and the failed console line. Each run is a child process.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "child.h"
#include "console.h"
#include "parms.h"
#include "program.h"

namespace {

const char* const TestUsage[] = {"USAGE:  CT [/x]", "        second line", nullptr};
const SettingLine NoSettings[] = {{nullptr, nullptr}};
const ProgramDesc TestDesc = {
    "CT.EXE, a test program", "$7", "CT: ", TestUsage, "CTEST", "00:00", false, false, nullptr,
    nullptr, NoSettings, nullptr, nullptr, "CT.DAT", SubdirRule::Always, nullptr,
};

const Lines Notice = {
    "If you have found this utility of benefit, please send $7 to:",
    "<maker>", "<street>", "<town>", "",
    "Write to the above address if you would like more information about",
    "other available utilities, licensing or availability of compiled",
    "code for inclusion in your own programs.",
};

// The invented name and address lines: three spaces, then text.
bool IsAddressLine(const std::string& line)
{
    return line.size() > 3 && line.compare(0, 3, "   ") == 0 && line[3] != ' ';
}

void ExpectNotice(const Lines& out, size_t from)
{
    ASSERT_EQ(out.size(), from + Notice.size()) << "the notice is the last output";
    for (size_t i = 0; i < Notice.size(); ++i) {
        if (i >= 1 && i <= 3)
            EXPECT_TRUE(IsAddressLine(out[from + i])) << out[from + i];
        else
            EXPECT_EQ(out[from + i], Notice[i]);
    }
}

TEST(Console, BannerThenNoticeOnANormalEnd)
{
    ChildResult r = RunInChild({}, [] {
        RunStart(TestDesc);
        ShowNotice();
        EndRun(0);
    });
    EXPECT_EQ(r.Exit, 0);
    ASSERT_GE(r.Out.size(), 4u);
    EXPECT_EQ(r.Out[0], "CT.EXE, a test program");
    for (int i : {1, 2}) {  // rights notice and author credit: one space, then text
        ASSERT_GT(r.Out[i].size(), 1u);
        EXPECT_EQ(r.Out[i][0], ' ');
        EXPECT_NE(r.Out[i][1], ' ');
    }
    EXPECT_EQ(r.Out[3], "");
    ExpectNotice(r.Out, 4);
}

TEST(Console, HelpFollowsTheBannerDirectly)
{
    ChildResult r = RunInChild({}, [] {
        RunStart(TestDesc);
        RaiseError(ErrHelp);
    });
    EXPECT_EQ(r.Exit, 1);
    ASSERT_GE(r.Out.size(), 8u);
    EXPECT_EQ(r.Out[3], "");
    EXPECT_EQ(r.Out[4], "USAGE:  CT [/x]");
    EXPECT_EQ(r.Out[5], "        second line");
    EXPECT_EQ(r.Out[6], "CT: Display help only.");
    EXPECT_EQ(r.Out[7], "");
    ExpectNotice(r.Out, 8);
}

TEST(Console, EveryErrorHasItsMessageAfterAnEmptyLineAndTheUsage)
{
    struct Case { uint8_t Code; const char* Message; };
    const Case cases[] = {
        {ErrTooManyParms, "CT: Too many parameters!"},
        {ErrOutOfMemory, "CT: Out of memory!"},
        {ErrBadDate, "CT: Invalid date=13/01/90!"},
        {ErrBadTime, "CT: Invalid time=25:00:00:00!"},
        {ErrIo, "CT: IOErr 150 encountered!"},
        {ErrNoArchiver, "CT: PKZIP.EXE not found in directory or path!"},
        {ErrNoQuote, "CT: Right quote (\") not entered with parms!"},
    };
    for (const Case& c : cases) {
        ChildResult r = RunInChild({}, [&] {
            RunStart(TestDesc);
            Assign(Settings.DateParm, "13/01/90");
            Assign(Settings.TimeParm, "25:00:00:00");
            IOErrCode = 150;
            RaiseError(c.Code);
        });
        EXPECT_EQ(r.Exit, c.Code);
        ASSERT_GE(r.Out.size(), 9u) << int(c.Code);
        EXPECT_EQ(r.Out[4], "");
        EXPECT_EQ(r.Out[5], "USAGE:  CT [/x]");
        EXPECT_EQ(r.Out[7], c.Message);
        EXPECT_EQ(r.Out[8], "");
        ExpectNotice(r.Out, 9);
    }
}

// Two handlers in the usual way: each saves the head when it registers and puts it back.
ExitProc SavedFirst = nullptr, SavedSecond = nullptr;
void FirstHandler()
{
    ExitChain = SavedFirst;
    WriteLn("first handler");
}
void SecondHandler()
{
    ExitChain = SavedSecond;
    WriteLn("second handler");
}
void RegisterBoth()
{
    SavedFirst = ExitChain;
    ExitChain = FirstHandler;
    SavedSecond = ExitChain;
    ExitChain = SecondHandler;
}

TEST(Console, ExitHandlersRunNewestFirstAtEveryEnd)
{
    ChildResult ended = RunInChild({}, [] {
        RunStart(TestDesc);
        RegisterBoth();
        EndRun(3);
    });
    EXPECT_EQ(ended.Exit, 3);
    EXPECT_EQ(Lines(ended.Out.begin() + 4, ended.Out.end()),
              (Lines{"second handler", "first handler"}));

    ChildResult raised = RunInChild({}, [] {
        RunStart(TestDesc);
        RegisterBoth();
        RaiseError(ErrTooManyParms);
    });
    EXPECT_EQ(raised.Exit, 2);
    ASSERT_GE(raised.Out.size(), 2u);
    EXPECT_EQ(raised.Out[raised.Out.size() - 3], "code for inclusion in your own programs.");
    EXPECT_EQ(raised.Out[raised.Out.size() - 2], "second handler");
    EXPECT_EQ(raised.Out.back(), "first handler");
}

TEST(Console, CtrlCEndsTheRunWith255AndNothingFurther)
{
    ChildResult r = RunInChild({}, [] {
        RunStart(TestDesc);
        RegisterBoth();
        WriteLn("before");
        raise(SIGINT);
        WriteLn("buffered before the break was seen");
        DosGetDate();  // DOS notices the break during its next operation
        WriteLn("after");
        ShowNotice();
        EndRun(0);
    });
    EXPECT_EQ(r.Exit, 255);
    EXPECT_EQ(Lines(r.Out.begin() + 4, r.Out.end()),
              (Lines{"before", "buffered before the break was seen", "second handler",
                     "first handler"}));
}

// A mark on standard error, past the console stream.
void Note(const std::string& text)
{
    if (::write(2, text.data(), text.size()) < 0)
        _exit(97);
}

TEST(Console, AFailedLineEndsTheRunWithItsStatus)
{
    // /dev/full is a character device, so every line is handed over and fails at once
    // as a full medium; the banner's first line is the failed one.
    ChildResult r = RunInChild({{}, {}, "/dev/full"}, [] {
        ExitChain = [] { Note("handler ran"); };
        RunStart(TestDesc);
        Note("went on");
    });
    EXPECT_EQ(r.Exit, 101);
    EXPECT_EQ(r.Err, "handler ran");
}

// The report goes out after the exit handlers, so a handler can lead handle 1 back to
// the parent and the test sees the report that a full disk would have swallowed.
ChildResult FailAt(int line)
{
    return RunInChild({{}, {}, "/dev/full"}, [line] {
        ExitChain = [] { PointStdout(false); };
        if (line == 0)
            RunStart(TestDesc);  // fails on the banner's first line
        PointStdout(false);
        RunStart(TestDesc);
        PointStdout(true);
        Write(std::string(200, 'x').c_str());  // a pipe is no device: the block goes when full
        if (line == 1)
            WriteLn("first");
        WriteLn("second");
    });
}

TEST(Console, TheRunFailureReportNamesTheFailedLine)
{
    const std::regex report("Runtime error 101 at ([0-9A-F]{4}:[0-9A-F]{4})\\.");
    std::string where[3];
    for (int line = 0; line < 3; ++line) {
        ChildResult r = FailAt(line);
        EXPECT_EQ(r.Exit, 101);
        ASSERT_FALSE(r.Out.empty());
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r.Out.back(), m, report)) << r.Out.back();
        where[line] = m[1];
        EXPECT_EQ(FailAt(line).Out.back(), r.Out.back()) << "the same line, the same location";
    }
    EXPECT_NE(where[0], where[1]);
    EXPECT_NE(where[1], where[2]);
}

}  // namespace
