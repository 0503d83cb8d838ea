// Running a program: straight from its host file with the tail's words as arguments.
#include "service/posix/fixture.h"

#include <signal.h>

namespace {

class ExecTest : public HostDrive {
protected:
    void SetUp() override
    {
        HostDrive::SetUp();
        Dir("tools");
        // Writes its arguments, one a line, into ARGS.OUT in the working directory.
        std::ofstream(Host("tools/show-args")) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > ARGS.OUT\n";
        chmod(Host("tools/show-args").c_str(), 0755);
        File("tools/plain.txt");
        Start();
    }
};

TEST_F(ExecTest, TailWordsArriveLiterally)
{
    ChildExit ended;
    ASSERT_EQ(DosExec(V("C:\\TOOLS\\SHOW-A~1"), V("BACKUP  @KEEPUP.DAT\t-ex;rm $(touch PWNED) 'q' *.* "), ended), 0);
    EXPECT_EQ(Read("ARGS.OUT"), Host("tools/show-args")
                                    + "\nBACKUP\n@KEEPUP.DAT\n-ex;rm\n$(touch\nPWNED)\n'q'\n*.*\n");
    EXPECT_FALSE(std::filesystem::exists(Host("PWNED")));
    // What the child made is seen at once.
    EXPECT_EQ(Names("ARGS.OUT"), (std::vector<std::string>{"ARGS.OUT"}));
}

// DOS passes at most 126 characters; a longer tail is refused, never cut (cut, it could
// lose a password's end), and nothing runs.
TEST_F(ExecTest, ATailOf126ArrivesWholeAndALongerOneIsRefused)
{
    std::string tail = "xy";
    for (int i = 0; i < 20; ++i)
        tail += " w" + std::to_string(1000 + i);  // 6 characters a word
    tail += " abc";
    ASSERT_EQ(tail.size(), 126u);
    ChildExit ended;
    ASSERT_EQ(DosExec(V("TOOLS\\SHOW-A~1"), View(tail.c_str()), ended), 0);
    std::string expected = Host("tools/show-args") + "\nxy\n";
    for (int i = 0; i < 20; ++i)
        expected += "w" + std::to_string(1000 + i) + "\n";
    expected += "abc\n";
    EXPECT_EQ(Read("ARGS.OUT"), expected);
    std::filesystem::remove(Host("ARGS.OUT"));
    tail += "d";
    EXPECT_EQ(DosExec(V("TOOLS\\SHOW-A~1"), View(tail.c_str()), ended), InvalidData);
    EXPECT_FALSE(std::filesystem::exists(Host("ARGS.OUT")));
}

// How the child ended, in DOS's terms: its own exit code, or Ctrl-C (SIGINT) or an end
// from outside (any other signal), which give no code.
TEST_F(ExecTest, TheChildsEndIsReported)
{
    struct Case {
        const char* Script;
        ChildEnd How;
        uint8_t Code;
    } const cases[] = {
        {"exit 0", ChildEnd::Normal, 0},    {"exit 3", ChildEnd::Normal, 3},
        {"exit 255", ChildEnd::Normal, 255}, {"kill -INT $$", ChildEnd::Break, 0},
        {"kill -TERM $$", ChildEnd::Critical, 0}, {"kill -KILL $$", ChildEnd::Critical, 0},
    };
    for (const Case& c : cases) {
        std::ofstream(Host("tools/ends")) << "#!/bin/sh\n" << c.Script << "\n";
        chmod(Host("tools/ends").c_str(), 0755);
        ChildExit ended = {ChildEnd::Resident, 99};
        ASSERT_EQ(DosExec(V("TOOLS\\ENDS"), V(""), ended), 0) << c.Script;
        EXPECT_EQ(ended.How, c.How) << c.Script;
        EXPECT_EQ(ended.Code, c.Code) << c.Script;
    }
}

TEST_F(ExecTest, ProgramsThatDoNotStart)
{
    // 80 characters that, cut to 79, would name C:\TOOLS\SHOW-A~1 and run it.
    std::string cut = "C:\\TOOLS" + std::string(63, '\\') + "SHOW-A~1X";
    ASSERT_EQ(cut.size(), 80u);
    ChildExit ended;
    EXPECT_EQ(DosExec(View(cut.c_str()), V(""), ended), 3);
    EXPECT_FALSE(std::filesystem::exists(Host("ARGS.OUT")));
    struct Case {
        const char* Path;
        uint16_t Status;
    } const cases[] = {
        {"TOOLS\\PKZIP.EXE", 2}, {"NODIR\\PKZIP.EXE", 3}, {"TOOLS\\PLAIN.TXT", 5},
        {"TOOLS", 5},            {"D:\\PKZIP.EXE", 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosExec(View(c.Path), V(""), ended), c.Status) << c.Path;
    }
}

TEST_F(ExecTest, CtrlCBelongsToTheChildWhileItRuns)
{
    std::ofstream(Host("tools/break")) << "#!/bin/sh\nkill -INT $PPID\nkill -INT $$\necho survived > ARGS.OUT\n";
    chmod(Host("tools/break").c_str(), 0755);
    EXPECT_EXIT(
        {
            DosTakeVectors([] { _exit(42); });
            ChildExit ended;
            uint16_t status = DosExec(V("TOOLS\\BREAK"), V(""), ended);
            DosGetDate();  // no Ctrl-C was noted for this program
            _exit(status == 0 && !std::filesystem::exists(Host("ARGS.OUT")) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CodeLocation, NamesAnAddressByItsOffsetInTheImage)
{
    uint32_t here = DosCodeLocation(reinterpret_cast<const void*>(&DosExec));
    EXPECT_EQ(DosCodeLocation(reinterpret_cast<const void*>(&DosExec)), here);
    EXPECT_NE(DosCodeLocation(reinterpret_cast<const void*>(&DosFindFirst)), here);
    // An offset within this test program's file, whatever address the loader chose.
    EXPECT_LT(here, std::filesystem::file_size("/proc/self/exe"));
}

} // namespace
