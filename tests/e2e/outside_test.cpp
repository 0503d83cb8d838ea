// The real executables as a user meets them on a host drive: files of 2 GiB and more,
// a list file already there in lower case, a stamp the host refuses to set, and more
// directories than a directory queue in 640 KB could hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "exec_log.h"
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

// A keepup.dat of the host's user is the DOS file KEEPUP.DAT only in the drive's view:
// KEEPUP refuses to replace it before the walk (error 7, access denied, and a line on
// standard error naming the host file), and leaves it as it was, name and bytes; a
// log-only run needs no list file and goes on. A KEEPUP.DAT left by a broken run is
// the list file itself: replaced, handed to PKZIP, erased.
TEST(UsersListFile, IsNeverReplaced)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        int Exit;
        bool Stays;
    } const cases[] = {
        {"keepup.dat", {"BACKUP", "/D01/01/90"}, 7, true},
        {"Keepup.Dat", {"/G", "/D01/01/90"}, 7, true},
        {"keepup.dat", {"BACKUP", "/L", "/D01/01/90"}, 0, true},
        {"KEEPUP.DAT", {"BACKUP", "/D01/01/90"}, 0, false},
    };
    for (const Case& c : cases) {
        Sandbox box;
        Scenario s;
        s.Pkzips.push_back(PkzipSpec{"\\PKZIP.EXE", 0, false});
        std::string error;
        ASSERT_TRUE(box.Build(s, error)) << error;
        std::string drive = box.HostPath("\\"), mine = drive + "/" + c.Name;
        std::ofstream(mine) << "my own notes\n";
        std::ofstream(drive + "/NEW.TXT") << "new";
        RunResult r = box.Run(ProgramBinary("keepup"), c.Args, {}, "\\", s.Clock);
        std::string what = std::string(c.Name) + " " + c.Args[1];
        EXPECT_EQ(r.Exit, c.Exit) << what << "\n" << r.Stdout << r.Stderr;
        if (c.Stays)
            EXPECT_EQ(Slurp(mine), "my own notes\n") << what;
        else
            EXPECT_NE(access(mine.c_str(), F_OK), 0) << what;
        if (c.Exit == 7) {
            EXPECT_TRUE(Has(r.Stdout, "KEEPUP: IOErr 5 encountered!")) << what << r.Stdout;
            EXPECT_FALSE(Has(r.Stdout, "PROCESSING:")) << what << ": the walk began";
            EXPECT_TRUE(Has(r.Stderr, "keepup: KEEPUP.DAT not created: the host file " + mine))
                << what << ": " << r.Stderr;
            EXPECT_NE(access((box.Records() + "/list").c_str(), F_OK), 0) << what << ": PKZIP ran";
        } else {
            EXPECT_EQ(r.Stderr, "") << what;
        }
        if (c.Args[1] != "/L" && c.Exit == 0)
            EXPECT_EQ(Slurp(box.Records() + "/list"), "C:\\NEW.TXT\r\n") << what;
        int count = 0;
        for (const char* name : {"keepup.dat", "Keepup.Dat", "KEEPUP.DAT"})
            count += access((drive + "/" + name).c_str(), F_OK) == 0;
        EXPECT_EQ(count, c.Stays ? 1 : 0) << what << ": a list file made or left";
    }
}

// The refusal's line on standard error, with both streams sent to one file or one pipe
// (2>&1), stands where it was written: after the lines KEEPUP wrote before the list
// file was to be made, before the usage text; the rest is standard output byte for byte.
TEST(UsersListFile, RefusalLineStandsInOrderWithStandardOutput)
{
    const std::vector<std::string> runs[] = {{"BACKUP", "/D01/01/90"}, {"/G", "/D01/01/90"}};
    struct Merge {
        const char* How;
        const char* Shell;
        int Exit;  // a pipeline's is the last program's
    } const merges[] = {
        {"a file", "exec \"$0\" \"$@\" 2>&1", 7},
        {"a pipe", "\"$0\" \"$@\" 2>&1 | /bin/cat", 0},
    };
    for (const std::vector<std::string>& args : runs) {
        Sandbox box;
        Scenario s;
        std::string error;
        ASSERT_TRUE(box.Build(s, error)) << error;
        std::ofstream(box.HostPath("\\") + "/keepup.dat") << "my own notes\n";
        RunResult apart = box.Run(ProgramBinary("keepup"), args, {}, "\\", s.Clock);
        ASSERT_EQ(apart.Exit, 7) << apart.Stdout << apart.Stderr;
        size_t at = apart.Stdout.find("\r\n\r\nUSAGE:");
        ASSERT_NE(at, std::string::npos) << apart.Stdout;
        at += 2;
        std::string expected = apart.Stdout.substr(0, at) + apart.Stderr + apart.Stdout.substr(at);
        for (const Merge& m : merges) {
            std::vector<std::string> words = {"-c", m.Shell, ProgramBinary("keepup")};
            words.insert(words.end(), args.begin(), args.end());
            RunResult merged = box.Run("/bin/sh", words, {}, "\\", s.Clock);
            EXPECT_EQ(merged.Exit, m.Exit) << m.How;
            EXPECT_EQ(merged.Stdout, expected) << args[0] << " into " << m.How;
        }
    }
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
// another user's, mode 666): the file is neither reported as touched nor counted.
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
    EXPECT_TRUE(Has(text, "Done with REDATER, 0 files")) << text;
}

// With DOSMEMORY unset the host has more than conventional memory for the directory
// queue: 10,000 directories of 74-character paths (ten groups of 1,000 siblings) take
// 790,000 bytes of queue nodes, where 640 KB holds some 7,400. Every directory is
// visited, the file in the last one is found, and KEEPUP still holds no more than its
// load block while PKZIP runs.
TEST_F(Outside, TheHostQueuesMoreDirectoriesThan640KbHold)
{
    constexpr int Groups = 10, Siblings = 1000;
    const std::string parent = "\\LEVEL001.DIR\\LEVEL002.DIR\\LEVEL003.DIR\\LEVEL004.DIR";
    const std::string last = parent + "\\GROUP009\\D0000999.DIR\\LAST.TXT";
    struct Case {
        const char* program;
        std::vector<std::string> args;
        std::string found;  // the line of the last directory's file
    } const cases[] = {
        {"keepup", {"BACKUP", "/G", "/D01/01/90"}, "QUEUE: " + last},
        {"redater", {"*.TXT", "/G", "/L"}, "TO TOUCH: " + last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Sandbox sandbox;
        Scenario s;
        s.Pkzips.push_back(PkzipSpec{"\\PKZIP.EXE", 0, false});
        std::string error;
        ASSERT_TRUE(sandbox.Build(s, error)) << error;
        std::string host = sandbox.HostPath(parent);
        for (int group = 0; group < Groups; ++group)
            for (int i = 0; i < Siblings; ++i) {
                char name[32];
                snprintf(name, sizeof name, "/GROUP%03d/D%07d.DIR", group, i);
                std::filesystem::create_directories(host + name);
            }
        std::ofstream(sandbox.HostPath(last)) << "last";
        RunResult r = sandbox.Run(ProgramBinary(c.program), c.args, {}, "\\", s.Clock);
        EXPECT_EQ(r.Exit, 0) << r.Stdout.substr(r.Stdout.size() > 2000 ? r.Stdout.size() - 2000 : 0);
        size_t visited = 0;
        for (size_t at = 0; (at = r.Stdout.find("PROCESSING: ", at)) != std::string::npos; ++at)
            ++visited;
        EXPECT_EQ(visited, size_t(1 + 4 + Groups + Groups * Siblings));
        EXPECT_TRUE(Has(r.Stdout, c.found)) << c.found;
        if (std::string(c.program) == "keepup") {
            std::vector<ExecRecord> runs = ReadExecLog(sandbox.Records() + "/exec");
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0].Held, runs[0].Loaded) << "memory past 640 KB kept while PKZIP ran";
            EXPECT_EQ(Slurp(sandbox.Records() + "/list"), last + "\r\n");
        }
    }
}

}  // namespace
}  // namespace e2e
