// The real executables as a user meets them on a host drive: files of 2 GiB and more,
// a list file already there in lower case, and a stamp the host refuses to set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runner.h"

namespace e2e {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A sandbox with the scenario's tree built; Drive() is the host directory of C:\.
class Outside : public testing::Test {
protected:
    void Build(const Scenario& s = Scenario())
    {
        std::string error;
        ASSERT_TRUE(box.Build(s, error)) << error;
    }
    std::string Drive() const { return box.HostPath("\\"); }

    Sandbox box;
    Scenario empty;
};

// A DOS size is an unsigned 32-bit number; a host file of 4 GiB or more shows as the
// largest one, and the total goes on past 4 GiB. The files are sparse.
TEST_F(Outside, SizesOf2GiBAndMorePrintUnsignedAndAddUp)
{
    Build();
    const std::pair<const char*, off_t> files[] = {
        {"A.BIN", off_t(2) << 30}, {"B.BIN", off_t(4) << 30}, {"C.BIN", off_t(5) << 30}};
    for (const auto& f : files) {
        std::string host = Drive() + "/" + f.first;
        int fd = open(host.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << host;
        ASSERT_EQ(ftruncate(fd, f.second), 0) << host;
        close(fd);
    }
    RunResult r = box.Run(ProgramBinary("keepup"), {"/L", "/D01/01/80"}, {}, "\\", empty.Clock);
    EXPECT_EQ(r.Exit, 0) << r.Stderr;
    size_t a = r.Stdout.find("QUEUE: C:\\A.BIN"), b = r.Stdout.find("QUEUE: C:\\B.BIN"),
           c = r.Stdout.find("QUEUE: C:\\C.BIN");
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos) << r.Stdout;
    EXPECT_EQ(r.Stdout.find("  S:2147483648\r\n", a), b - 16) << r.Stdout;
    EXPECT_EQ(r.Stdout.find("  S:4294967295\r\n", b), c - 16) << r.Stdout;
    EXPECT_TRUE(Has(r.Stdout.substr(c), "  S:4294967295\r\n")) << r.Stdout;
    EXPECT_TRUE(Has(r.Stdout, "3 files queued, total pre-zip size=10737418238.")) << r.Stdout;
    EXPECT_FALSE(Has(r.Stdout, "S:-")) << r.Stdout;
}

// A list file left in lower case is the DOS file KEEPUP.DAT: it is reused, and PKZIP,
// a host program given @KEEPUP.DAT, must find what was written there.
TEST_F(Outside, ALowerCaseListFileReachesPkzip)
{
    Scenario s;
    s.Pkzips.push_back(PkzipSpec{"\\PKZIP.EXE", 0, false});
    Build(s);
    std::ofstream(Drive() + "/keepup.dat") << "old";
    std::ofstream(Drive() + "/NEW.TXT") << "new";
    RunResult r = box.Run(ProgramBinary("keepup"), {"BACKUP", "/D01/01/90"}, {}, "\\", s.Clock);
    EXPECT_EQ(r.Exit, 0) << r.Stdout;
    EXPECT_EQ(Slurp(box.Records() + "/list"), "C:\\NEW.TXT\r\n");
    EXPECT_FALSE(Has(r.Stdout, "QUEUE: C:\\KEEPUP")) << r.Stdout;
    EXPECT_NE(access((Drive() + "/keepup.dat").c_str(), F_OK), 0);
    EXPECT_NE(access((Drive() + "/KEEPUP.DAT").c_str(), F_OK), 0);
}

// The shell splits the words and drops the quotes: KEEPUP's words that begin with "-"
// still reach PKZIP, as the DOS form BACKUP "-P -ex" gives them, typed alone or beside
// a quoted group, and never become part of the archive name. REDATER's mask, which may
// begin with "-", stays its first word.
TEST_F(Outside, DashWordsTypedUnquotedReachPkzip)
{
    Scenario s;
    s.Pkzips.push_back(PkzipSpec{"\\PKZIP.EXE", 0, false});
    Build(s);
    std::ofstream(Drive() + "/NEW.TXT") << "new";
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"BACKUP", "/D01/01/90", "-P", "-ex"}, "BACKUP @KEEPUP.DAT -P -ex"},
        {{"-u", "BACKUP", "\"-ex\"", "/D01/01/90", "-P"}, "BACKUP @KEEPUP.DAT -u -ex -P"},
    };
    for (const auto& [args, tail] : cases) {
        SCOPED_TRACE(tail);
        RunResult r = box.Run(ProgramBinary("keepup"), args, {}, "\\", s.Clock);
        EXPECT_EQ(r.Exit, 0) << r.Stdout << r.Stderr;
        EXPECT_TRUE(Has(r.Stdout, "ZipName  =BACKUP\r\n")) << r.Stdout;
        EXPECT_EQ(Slurp(box.Records() + "/tail"), tail);
    }
    std::ofstream(Drive() + "/-OLD1.TXT") << "old";
    RunResult r = box.Run(ProgramBinary("redater"), {"-OLD*.TXT", "/D01/01/90", "/L"}, {}, "\\", s.Clock);
    EXPECT_EQ(r.Exit, 0) << r.Stdout << r.Stderr;
    EXPECT_TRUE(Has(r.Stdout, "Mask     =-OLD????.TXT\r\n")) << r.Stdout;
    EXPECT_TRUE(Has(r.Stdout, "TO TOUCH: C:\\-OLD1.TXT\r\n")) << r.Stdout;
}

// The open for reading and writing succeeds, setting the stamp does not (the file is
// another user's, mode 666): the file is counted but not reported as touched.
TEST_F(Outside, AStampTheHostRefusesIsNoFileTouched)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run REDATER as another user on root's file";
    Build();
    std::string file = Drive() + "/A.TXT";
    std::ofstream(file) << "a";
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    // The drive and the sandbox that holds it, nothing above.
    std::string drive = Drive();
    ASSERT_EQ(chmod(drive.c_str(), 0755), 0);
    ASSERT_EQ(chmod(drive.substr(0, drive.rfind('/')).c_str(), 0755), 0);
    ASSERT_EQ(chmod(box.Records().c_str(), 0777), 0);  // the run's standard error goes there
    std::string out = "/tmp/outside-stamp-" + std::to_string(getpid());
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(90);
        RunResult r = box.Run(ProgramBinary("redater"), {"*.TXT", "/D01/01/90", "/T08:00"}, {}, "\\",
                              empty.Clock, out);
        _exit(r.Exit);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::string text = Slurp(out);
    unlink(out.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 90) << "cannot become another user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_FALSE(Has(text, "TOUCHED:")) << text;
    EXPECT_TRUE(Has(text, "Done with REDATER, 1 files")) << text;
}

}  // namespace
}  // namespace e2e
