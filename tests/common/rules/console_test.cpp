// The console frame: banner, error exit with its messages, closing notice, Ctrl-C and
// the failed console line. Each run is a run of its own over the in-memory DOS layer.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "console.h"
#include "fake_dos.h"
#include "lines.h"
#include "program.h"

namespace {

const char* const TestUsageMore[] = {"        last line", nullptr};
const ProgramDesc TestDesc = {
    .Title = "CT.EXE, a test program",
    .NoticeAmount = "$7",
    .MessagePrefix = "CT: ",
    .UsageFirst = "USAGE:  CT [/x]",
    .UsageMore = TestUsageMore,
    .EnvName = "CTEST",
    .DefaultTime = "00:00",
};
// The usage text: the program's first line, the seven lines of the switches that every
// program takes (the scenarios hold their texts), then the program's own lines.
constexpr size_t UsageLines = 9;

void ExpectUsage(const Lines& out, size_t from)
{
    ASSERT_GE(out.size(), from + UsageLines);
    EXPECT_EQ(out[from], "USAGE:  CT [/x]");
    EXPECT_EQ(out[from + 1], "        [/d[=]date] is in format of /d=01/01/90");
    EXPECT_EQ(out[from + 7], "        [/g]          = work globally across drive");
    EXPECT_EQ(out[from + 8], "        last line");
}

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

// Marks past the console stream, in the order the run made them.
std::string Marks;
void Note(const std::string& text) { Marks += text; }

struct FrameRun {
    int Exit;
    Lines Out;          // what standard output stored
    Lines AfterFailure; // what was written to it once its writes failed
    std::string Marks;
};

FrameRun RunFrame(const std::function<void()>& body, FakeSetup setup = {})
{
    Marks.clear();
    FakeResult r = FakeRunBody(setup, LoadRequest{8192, 0x1000}, body);
    return {r.Exit, SplitLines(r.Stdout), SplitLines(r.AfterFailure), Marks};
}

// A line longer than any block, held where no destructor is skipped when it ends the run.
const std::string LongLine(200, 'x');

TEST(Console, BannerThenNoticeOnANormalEnd)
{
    FrameRun r = RunFrame([] {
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

// Help follows the banner's empty line directly; every other error gets one more.
TEST(Console, AnErrorHasItsMessageAfterTheUsage)
{
    struct Case {
        uint8_t Code;
        size_t UsageAt;
        const char* Message;
    } const cases[] = {
        {ErrHelp, 4, "CT: Display help only."},
        {42, 5, "CT: Invalid thing=13/01/90!"},
    };
    for (const Case& c : cases) {
        FrameRun r = RunFrame([&] {
            RunStart(TestDesc);
            if (c.Code == ErrHelp)
                RaiseError(ErrHelp, "Display help only.");
            RaiseError(c.Code, "Invalid thing=", View("13/01/90"), "!");
        });
        EXPECT_EQ(r.Exit, c.Code);
        const size_t after = c.UsageAt + UsageLines;
        ASSERT_GE(r.Out.size(), after + 2);
        EXPECT_EQ(Lines(r.Out.begin() + 3, r.Out.begin() + long(c.UsageAt)),
                  Lines(c.UsageAt - 3, ""));
        ExpectUsage(r.Out, c.UsageAt);
        EXPECT_EQ(r.Out[after], c.Message);
        EXPECT_EQ(r.Out[after + 1], "");
        ExpectNotice(r.Out, after + 2);
    }
}

// A program with no usage lines of its own: the shared switch lines end the usage text.
TEST(Console, WithNoUsageLinesOfItsOwnTheSwitchLinesEndTheUsage)
{
    FrameRun r = RunFrame([] {
        ProgramDesc desc = TestDesc;
        desc.UsageMore = nullptr;
        RunStart(desc);
        RaiseError(ErrHelp, "Display help only.");
    });
    EXPECT_EQ(r.Exit, ErrHelp);
    const size_t usage = 4, message = usage + UsageLines - 1;
    ASSERT_GT(r.Out.size(), message);
    EXPECT_EQ(r.Out[usage], "USAGE:  CT [/x]");
    EXPECT_EQ(r.Out[message - 1], "        [/g]          = work globally across drive");
    EXPECT_EQ(r.Out[message], "CT: Display help only.");
}

TEST(Console, CtrlCEndsTheRunWith255AndNothingFurther)
{
    FrameRun r = RunFrame([] {
        RunStart(TestDesc);
        WriteLn("before");
        FakeBreakNext();
        WriteLn("buffered before the break was seen");
        DosGetDate();  // DOS notices the break during its next operation
        WriteLn("after");
        ShowNotice();
        EndRun(0);
    });
    EXPECT_EQ(r.Exit, 255);
    EXPECT_EQ(Lines(r.Out.begin() + 4, r.Out.end()),
              (Lines{"before", "buffered before the break was seen"}));
}

// The program's end step marks each time it runs; the first run, when breakInStep is
// set, meets a Ctrl-C halfway.
bool BreakInStep = false;
int StepRuns = 0;
void MarkEnd()
{
    ++StepRuns;
    Note("end step " + std::to_string(StepRuns) + ";");
    if (BreakInStep && StepRuns == 1) {
        FakeBreakNext();
        DosGetDate();
        Note("went on after the break;");
    }
}

// Every way out runs the end step once, first; a Ctrl-C inside it ends the run with
// 255 and runs the step again from the start, and nothing after the break.
TEST(Console, TheEndStepRunsAtEveryEndAndAgainAfterABreakInIt)
{
    struct Case {
        const char* What;
        void (*End)();
        bool BreakInStep;
        int Exit;
        const char* Marks;
    } const cases[] = {
        {"normal end", [] { EndNormally(0); }, false, 0, "end step 1;"},
        {"error exit", [] { RaiseError(ErrBadDate, "Invalid date=!"); }, false, 5, "end step 1;"},
        {"failed line", [] { FakeFailStdoutNow(); WriteLn(LongLine.c_str()); }, false, -1,
         "end step 1;"},
        {"Ctrl-C", [] { FakeBreakNext(); DosGetDate(); }, false, 255, "end step 1;"},
        {"Ctrl-C in the step", [] { EndRun(0); }, true, 255, "end step 1;end step 2;"},
    };
    for (const Case& c : cases) {
        FrameRun r = RunFrame([&c] {
            ProgramDesc desc = TestDesc;
            desc.AtEnd = MarkEnd;
            BreakInStep = c.BreakInStep;
            StepRuns = 0;
            RunStart(desc);
            c.End();
        });
        if (c.Exit >= 0)
            EXPECT_EQ(r.Exit, c.Exit) << c.What;
        else
            EXPECT_NE(r.Exit, 0) << c.What;
        EXPECT_EQ(r.Marks, c.Marks) << c.What;
    }
}

TEST(Console, AFailedLineEndsTheRunWithItsStatus)
{
    // A full character device: every line is handed over and fails at once as a full
    // medium; the banner's first line is the failed one.
    FakeSetup full;
    full.StdoutIsDevice = true;
    full.StdoutRoom = 0;
    FrameRun r = RunFrame([] {
        RunStart(TestDesc);
        Note("went on");
    }, full);
    EXPECT_EQ(r.Exit, 101);
    EXPECT_EQ(r.Marks, "");
}

// Standard output is a file that cannot grow from the moment given; what was written
// to it after that shows the report that the full file swallows. A file is no device:
// the banner and the lines go out in 128-byte blocks; this title makes the banner's
// first block end with its second line.
FrameRun FailAt(int line)
{
    return RunFrame([line] {
        ProgramDesc desc = TestDesc;
        desc.Title = "CT.EXE, a test program whose banner fills its first block...";
        if (line != 0)
            RunStart(desc);
        FakeFailStdoutNow();
        if (line == 0)
            RunStart(desc);  // fails in the banner, when its first block goes
        Write(LongLine.c_str());
        if (line == 1)
            WriteLn("first");
        WriteLn("second");
    });
}

TEST(Console, TheRunFailureReportNamesTheFailedLine)
{
    // The report follows the rest of the failed block, and ends the output.
    const std::regex report("Runtime error ([0-9]{3}) at ([0-9A-F]{4}:[0-9A-F]{4})\\.$");
    std::string where[3];
    for (int line = 0; line < 3; ++line) {
        FrameRun r = FailAt(line);
        ASSERT_FALSE(r.AfterFailure.empty());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.AfterFailure.back(), m, report)) << r.AfterFailure.back();
        EXPECT_EQ(r.Exit, std::stoi(m[1])) << "the status is the exit code";
        EXPECT_NE(r.Exit, 0);
        where[line] = m[2];
        EXPECT_EQ(FailAt(line).AfterFailure.back(), r.AfterFailure.back())
            << "the same line, the same location";
    }
    EXPECT_NE(where[0], where[1]);
    EXPECT_NE(where[0], where[2]);
    EXPECT_NE(where[1], where[2]);
}

}  // namespace
