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
    ASSERT_EQ(DosExec(V("C:\\TOOLS\\SHOW-A~1"), V("BACKUP  @KEEPUP.DAT\t-ex;rm $(touch PWNED) 'q' *.* ")), 0);
    EXPECT_EQ(Read("ARGS.OUT"), Host("tools/show-args")
                                    + "\nBACKUP\n@KEEPUP.DAT\n-ex;rm\n$(touch\nPWNED)\n'q'\n*.*\n");
    EXPECT_FALSE(std::filesystem::exists(Host("PWNED")));
    // What the child made is seen at once.
    EXPECT_EQ(Names("ARGS.OUT"), (std::vector<std::string>{"ARGS.OUT"}));
}

TEST_F(ExecTest, TailIsCutTo126)
{
    std::string tail = "xy";
    for (int i = 0; i < 30; ++i)
        tail += "w" + std::to_string(1000 + i) + " ";  // 6 characters a word
    ASSERT_EQ(DosExec(V("TOOLS\\SHOW-A~1"), V(tail)), 0);
    // 2 + 20 words of 6 = 122 characters, then the first 4 of the next word.
    std::string expected = Host("tools/show-args") + "\nxyw1000\n";
    for (int i = 1; i < 20; ++i)
        expected += "w" + std::to_string(1000 + i) + "\n";
    expected += "w102\n";
    EXPECT_EQ(Read("ARGS.OUT"), expected);
}

TEST_F(ExecTest, ProgramsThatDoNotStart)
{
    // 80 characters that, cut to 79, would name C:\TOOLS\SHOW-A~1 and run it.
    std::string cut = "C:\\TOOLS" + std::string(63, '\\') + "SHOW-A~1X";
    ASSERT_EQ(cut.size(), 80u);
    EXPECT_EQ(DosExec(View(cut.c_str()), V("")), 3);
    EXPECT_FALSE(std::filesystem::exists(Host("ARGS.OUT")));
    struct Case {
        const char* Path;
        uint16_t Status;
    } const cases[] = {
        {"TOOLS\\PKZIP.EXE", 2}, {"NODIR\\PKZIP.EXE", 3}, {"TOOLS\\PLAIN.TXT", 5},
        {"TOOLS", 5},            {"D:\\PKZIP.EXE", 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosExec(View(c.Path), V("")), c.Status) << c.Path;
    }
}

TEST_F(ExecTest, CtrlCBelongsToTheChildWhileItRuns)
{
    std::ofstream(Host("tools/break")) << "#!/bin/sh\nkill -INT $PPID\nkill -INT $$\necho survived > ARGS.OUT\n";
    chmod(Host("tools/break").c_str(), 0755);
    EXPECT_EXIT(
        {
            DosTakeVectors([] { _exit(42); });
            uint16_t status = DosExec(V("TOOLS\\BREAK"), V(""));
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
