// Faults from outside during a run of the real executables: output that cannot be
// written, a full disk under the list file, a PKZIP.EXE that cannot start, a directory
// or file that vanishes while the walk goes on, Ctrl-C in the middle of a walk, trees
// too deep or too wide for anything recursive or quadratic, link loops. Nothing may
// crash, hang or lose data.
//
// Mid-walk events are made deterministic with a pipe as standard output: the test
// stops reading at a chosen line, and the program can then be no further ahead than
// the pipe (one page) and its own 128-byte block hold, so it is still in the directory
// that produced the line when the test acts.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"

namespace e2e {
namespace {

constexpr const char* StraceBin = "/usr/bin/strace";
constexpr int PipePage = 4096;

// The host directory that is drive C:.
std::string Drive(const Sandbox& box) { return box.HostPath("\\"); }

// ---- the tree --------------------------------------------------------------------

void MakeDir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

void MakeFile(const std::string& path, const std::string& bytes = "")
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// Every entry under dir (links not followed) with its contents, or its link target.
void Snapshot(const std::string& dir, const std::string& rel, std::map<std::string, std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr) << dir;
    while (const dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = dir + "/" + name, key = rel + "/" + name;
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
        if (S_ISDIR(st.st_mode)) {
            out[key + "/"] = "";
            Snapshot(path, key, out);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            ssize_t n = readlink(path.c_str(), target, sizeof target);
            out[key] = "-> " + std::string(target, n > 0 ? size_t(n) : 0);
        } else {
            out[key] = Slurp(path);
        }
    }
    closedir(d);
}

std::map<std::string, std::string> Snapshot(const std::string& dir)
{
    std::map<std::string, std::string> all;
    Snapshot(dir, "", all);
    return all;
}

time_t MTime(const std::string& path)
{
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mtime;
}

std::vector<std::string> Lines(const std::string& out)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(out);
    while (std::getline(in, line))
        lines.push_back(line.empty() || line.back() != '\r' ? line : line.substr(0, line.size() - 1));
    return lines;
}

size_t Count(const std::string& out, const std::string& prefix)
{
    size_t n = 0;
    for (const std::string& l : Lines(out))
        n += l.rfind(prefix, 0) == 0;
    return n;
}

// ---- running the programs ----------------------------------------------------------

struct Outcome {
    int Exit = -1;    // exit code, -1 when killed
    int Signal = 0;   // the signal that killed it
};

// Starts program (with prefix, e.g. strace, before it) on drive in the host directory
// cwd, standard output on out; standard input and error are /dev/null.
pid_t Start(const Sandbox& box, const std::string& cwd, int out,
            const std::vector<std::string>& command)
{
    std::vector<std::string> envText = {"DOSDRIVE=" + Drive(box), "TZ=UTC"};
    std::vector<char*> argv, envp;
    std::vector<std::string> args = command;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 || dup2(null, 2) < 0 ||
            chdir(cwd.c_str()) != 0)
            _exit(127);
        signal(SIGPIPE, SIG_DFL);  // as a shell would leave it
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

Outcome Wait(pid_t pid)
{
    Outcome o;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return o;
    if (WIFEXITED(status))
        o.Exit = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        o.Signal = WTERMSIG(status);
    return o;
}

std::vector<std::string> Command(const std::string& program, std::vector<std::string> args)
{
    args.insert(args.begin(), ProgramBinary(program));
    return args;
}

// Runs to the end with standard output into a file; returns what it wrote there.
Outcome RunToFile(const Sandbox& box, const std::string& cwd, const std::string& path,
                  const std::vector<std::string>& command, std::string* written = nullptr)
{
    int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(out, 0) << path;
    Outcome o = Wait(Start(box, cwd, out, command));
    close(out);
    if (written)
        *written = Slurp(path);
    return o;
}

// A run whose standard output is a one-page pipe that the test reads.
class PipedRun {
public:
    PipedRun(const Sandbox& box, const std::string& cwd, const std::vector<std::string>& command)
    {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        EXPECT_EQ(fcntl(fds[1], F_SETPIPE_SZ, PipePage), PipePage);
        pid_ = Start(box, cwd, fds[1], command);
        close(fds[1]);
        read_ = fds[0];
    }
    ~PipedRun()
    {
        if (read_ >= 0)
            close(read_);
    }

    // Reads until the text has arrived; false at the end of the output.
    bool ReadUntil(const std::string& text)
    {
        while (got_.find(text) == std::string::npos)
            if (!ReadMore())
                return false;
        return true;
    }
    // Reads the rest and waits for the end.
    Outcome Finish()
    {
        while (ReadMore()) {
        }
        return Wait(pid_);
    }
    pid_t Pid() const { return pid_; }
    const std::string& Got() const { return got_; }

private:
    bool ReadMore()
    {
        char buf[512];
        ssize_t n;
        while ((n = read(read_, buf, sizeof buf)) < 0 && errno == EINTR) {
        }
        if (n <= 0)
            return false;
        got_.append(buf, size_t(n));
        return true;
    }
    pid_t pid_ = -1;
    int read_ = -1;
    std::string got_;
};

// A tmpfs mounted over a directory (by default of a few pages), unmounted when
// destroyed; needs root.
class TmpFs {
public:
    explicit TmpFs(const std::string& dir, const char* options = "size=64k") : dir_(dir)
    {
        mounted_ = geteuid() == 0 && mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
    }
    ~TmpFs()
    {
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Fills it with a hidden file until only `room` bytes (whole pages) are left.
    void Fill(size_t room)
    {
        std::string filler = dir_ + "/.filler";
        int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        std::string page(PipePage, 'x');
        size_t total = 0;
        while (write(fd, page.data(), page.size()) == ssize_t(page.size()))
            total += page.size();
        ASSERT_EQ(ftruncate(fd, off_t(total > room ? total - room : 0)), 0);
        close(fd);
    }

private:
    std::string dir_;
    bool mounted_ = false;
};

// ---- output that cannot be written ---------------------------------------------------

// A closed pipe is a write fault (status 160): the run ends with the run-failure
// report's status, not killed by SIGPIPE, even when started with SIGPIPE at default.
TEST(OutputFaults, AClosedPipeEndsTheRunWithTheWriteFaultStatus)
{
    for (const char* program : {"keepup", "redater"}) {
        Sandbox box;
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        close(fds[0]);
        Outcome o = Wait(Start(box, Drive(box), fds[1], Command(program, {"/L"})));
        close(fds[1]);
        EXPECT_EQ(o.Signal, 0) << program;
        EXPECT_EQ(o.Exit, 160) << program;
    }
}

// Standard output into a file on a full disk: the run ends with 101 mid-walk, and what
// reached the file is the run's output up to there, whole 128-byte blocks.
TEST(OutputFaults, AFullDiskUnderRedirectedOutputEndsTheRunWith101)
{
    Sandbox box;
    for (int i = 0; i < 300; ++i)
        MakeFile(Drive(box) + "/F" + std::to_string(i) + ".TXT");
    std::string full;
    std::vector<std::string> command = Command("keepup", {"BACKUP", "/L", "/G", "/D01/01/80"});
    ASSERT_EQ(RunToFile(box, Drive(box), box.Records() + "/full", command, &full).Exit, 0);

    std::string disk = box.Records() + "/disk";
    MakeDir(disk);
    TmpFs fs(disk);
    if (!fs.Mounted())
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    fs.Fill(PipePage);
    std::string cut;
    Outcome o = RunToFile(box, Drive(box), disk + "/out", command, &cut);
    EXPECT_EQ(o.Exit, 101);
    EXPECT_GT(cut.size(), 0u);
    EXPECT_LT(cut.size(), full.size());
    EXPECT_EQ(cut.size() % 128, 0u);
    EXPECT_EQ(full.compare(0, cut.size(), cut), 0) << "the file holds something else";
}

// ---- the list file on a full disk ---------------------------------------------------

TEST(ListFileFaults, AFullDiskGivesError7WithStatus101)
{
    Sandbox box;
    TmpFs fs(Drive(box));
    if (!fs.Mounted())
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    MakeDir(Drive(box) + "/DATA");
    for (int i = 0; i < 100; ++i)
        MakeFile(Drive(box) + "/DATA/FILE" + std::to_string(i) + ".TXT");
    fs.Fill(0);
    std::string out;
    Outcome o = RunToFile(box, Drive(box), box.Records() + "/out",
                          Command("keepup", {"BACKUP", "/G", "/D01/01/80"}), &out);
    EXPECT_EQ(o.Exit, 7);
    std::vector<std::string> lines = Lines(out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "KEEPUP: IOErr 101 encountered!"), lines.end())
        << out;
    EXPECT_EQ(Count(out, "Done with KEEPUP"), 0u);
    EXPECT_NE(access((Drive(box) + "/KEEPUP.DAT").c_str(), F_OK), 0) << "the list file stays";
}

// ---- a PKZIP.EXE that cannot be started ------------------------------------------------

// The host's reason becomes the DOS status of error 7; the list file stays for a rerun.
TEST(ArchiverFaults, APkzipThatCannotStartGivesError7WithTheHostReason)
{
    struct Case {
        const char* What;
        const char* Content;
        int Status;
    } const cases[] = {
        {"its interpreter is missing", "#!/no/such/interpreter\n", 2},
        {"no program format the host knows", "MZ not really\n", 11},
    };
    for (const Case& c : cases) {
        Sandbox box;
        MakeFile(Drive(box) + "/PKZIP.EXE", c.Content);
        ASSERT_EQ(chmod((Drive(box) + "/PKZIP.EXE").c_str(), 0755), 0);
        std::string out;
        Outcome o = RunToFile(box, Drive(box), box.Records() + "/out",
                              Command("keepup", {"BACKUP"}), &out);
        EXPECT_EQ(o.Exit, 7) << c.What;
        std::vector<std::string> lines = Lines(out);
        std::string message = "KEEPUP: IOErr " + std::to_string(c.Status) + " encountered!";
        EXPECT_NE(std::find(lines.begin(), lines.end(), message), lines.end())
            << c.What << ":\n" << out;
        EXPECT_EQ(access((Drive(box) + "/KEEPUP.DAT").c_str(), F_OK), 0) << c.What;
    }
}

// ---- things that change under a walk -----------------------------------------------

// \A has enough files that its lines outrun the pipe; \B lies in the queue behind it.
void MakeQueueTree(const Sandbox& box)
{
    for (const char* d : {"/A", "/B", "/B/SUB", "/C"})
        MakeDir(Drive(box) + d);
    for (int i = 0; i < 1000; ++i)
        MakeFile(Drive(box) + "/A/FILE" + std::to_string(i) + ".TXT", "a");
    MakeFile(Drive(box) + "/B/INB.TXT", "b");
    MakeFile(Drive(box) + "/C/INC.TXT", "c");
}

TEST(WalkFaults, ADirectoryThatVanishesFromTheQueueIsReportedAndTheWalkGoesOn)
{
    Sandbox box;
    MakeQueueTree(box);
    PipedRun run(box, Drive(box), Command("keepup", {"BACKUP", "/L", "/G", "/D01/01/80"}));
    ASSERT_TRUE(run.ReadUntil("<<< DIR >>>  \\B\r\n"));
    ASSERT_EQ(run.Got().find("PROCESSING: \\B"), std::string::npos);
    ASSERT_EQ(system(("rm -rf '" + Drive(box) + "/B'").c_str()), 0);
    Outcome o = run.Finish();
    EXPECT_EQ(o.Exit, 11);
    std::vector<std::string> lines = Lines(run.Got());
    auto at = std::find(lines.begin(), lines.end(), "PROCESSING: \\B");
    ASSERT_LT(at + 2, lines.end());
    EXPECT_EQ(*(at + 1), "KEEPUP: Passed over \\B, path not found!");
    EXPECT_EQ(*(at + 2), "PROCESSING: \\C");
    EXPECT_EQ(Count(run.Got(), "KEEPUP: Passed over 1 directories or files!"), 1u);
    EXPECT_EQ(Count(run.Got(), "QUEUE: \\B\\"), 0u);
    EXPECT_EQ(Count(run.Got(), "QUEUE: \\C\\INC.TXT"), 1u);
    EXPECT_EQ(Count(run.Got(), "QUEUE: \\A\\"), 1000u);
}

// A file removed after its directory was read but before the search reached it is not
// offered at all; the rest of the directory is.
TEST(WalkFaults, AFileRemovedWhileItsDirectoryIsSearchedIsPassedOver)
{
    Sandbox box;
    MakeQueueTree(box);
    MakeFile(Drive(box) + "/A/ZLAST.TXT", "z");
    PipedRun run(box, Drive(box), Command("redater", {"*.TXT", "/G", "/D01/02/03", "/T12:00"}));
    ASSERT_TRUE(run.ReadUntil("TOUCHED: \\A\\FILE1"));
    ASSERT_EQ(unlink((Drive(box) + "/A/ZLAST.TXT").c_str()), 0);
    Outcome o = run.Finish();
    EXPECT_EQ(o.Exit, 0);
    EXPECT_EQ(Count(run.Got(), "TOUCHED: \\A\\ZLAST.TXT"), 0u);
    EXPECT_EQ(Count(run.Got(), "TOUCHED: \\"), 1002u);
    EXPECT_EQ(Count(run.Got(), "Done with REDATER, 1002 files \"touched\"."), 1u);
}

// The file is found, then stamping it fails as for a file removed in between (strace
// makes the calls that reach it fail, by its whole host path or by its name in its
// directory): no line, not counted, and the run goes on.
TEST(WalkFaults, AFileGoneBetweenSearchAndStampIsSkippedAndNotCounted)
{
    if (access(StraceBin, X_OK) != 0)
        GTEST_SKIP() << "needs strace";
    Sandbox box;
    MakeDir(Drive(box) + "/A");
    for (const char* f : {"/A/ONE.TXT", "/A/TWO.TXT", "/A/THREE.TXT"})
        MakeFile(Drive(box) + f, "x");
    std::vector<std::string> command = {StraceBin, "-f", "-o", "/dev/null",
                                        "-P", Drive(box) + "/A/TWO.TXT", "-P", "TWO.TXT",
                                        "-e", "trace=openat,utimensat",
                                        "-e", "inject=openat,utimensat:error=ENOENT"};
    for (const std::string& a : Command("redater", {"*.TXT", "/G", "/D01/02/03", "/T12:00"}))
        command.push_back(a);
    std::string out;
    Outcome o = RunToFile(box, Drive(box), box.Records() + "/out", command, &out);
    EXPECT_EQ(o.Exit, 0);
    EXPECT_EQ(Count(out, "TOUCHED: \\A\\TWO.TXT"), 0u);
    EXPECT_EQ(Count(out, "TOUCHED: \\A\\"), 2u);
    EXPECT_EQ(Count(out, "Done with REDATER, 2 files \"touched\"."), 1u) << out;
    EXPECT_NE(MTime(Drive(box) + "/A/ONE.TXT"), MTime(Drive(box) + "/A/TWO.TXT"));
}

// Ctrl-C in the middle of the walk, or a request to end (SIGTERM: kill, timeout) or the
// terminal's hangup (SIGHUP): exit code 255, the output stops there (what was written
// is what a whole run writes up to that point), no summary and no notice, and the
// drive is as it was: the list file, which no PKZIP will read, is gone.
TEST(WalkFaults, CtrlCInTheMiddleOfAWalkEndsItThereWith255)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        Sandbox box;
        MakeQueueTree(box);
        std::vector<std::string> command = Command("keepup", {"BACKUP", "/G", "/D01/01/80"});
        std::string whole;
        ASSERT_EQ(RunToFile(box, Drive(box), box.Records() + "/whole", command, &whole).Exit, 9)
            << "without PATH no PKZIP is found: the run ends after the walk";
        ASSERT_EQ(unlink((Drive(box) + "/KEEPUP.DAT").c_str()), 0) << "error 9 keeps the list file";
        std::map<std::string, std::string> before = Snapshot(Drive(box));

        PipedRun run(box, Drive(box), command);
        ASSERT_TRUE(run.ReadUntil("<<< DIR >>>  \\B\r\n"));
        ASSERT_EQ(kill(run.Pid(), sig), 0);
        Outcome o = run.Finish();
        EXPECT_EQ(o.Exit, 255);
        EXPECT_EQ(o.Signal, 0);
        const std::string& got = run.Got();
        EXPECT_LT(got.size(), whole.size());
        EXPECT_EQ(whole.compare(0, got.size(), got), 0) << "output after the break";
        EXPECT_EQ(got.find("PROCESSING: \\B"), std::string::npos);
        EXPECT_EQ(got.find("Done with"), std::string::npos);
        EXPECT_EQ(got.find("If you have found"), std::string::npos);

        EXPECT_TRUE(Snapshot(Drive(box)) == before) << "the drive changed";
    }
}

// A signal to KEEPUP alone while PKZIP runs is passed on to PKZIP, and KEEPUP waits
// for it to end before it ends itself, the list file gone: no archiver is left writing
// on. A SIGTERM (kill, timeout) ends the run as at Ctrl-C (255, no notice); a SIGINT
// (timeout -s INT) is Ctrl-C while PKZIP runs, the archiver's as a terminal's is: PKZIP
// is broken off and KEEPUP reports how it ended (8). The stand-in here says when it is
// at work, then waits until a signal comes, which it records.
TEST(ArchiverFaults, ASignalWhilePkzipRunsIsPassedOnAndWaitedFor)
{
    struct Case {
        int Signal;
        const char* Recorded;
        int Exit;
        const char* Report;  // KEEPUP's last words, or none
    } const cases[] = {
        {SIGTERM, "TERM\n", 255, nullptr},
        {SIGINT, "INT\n", 8, "KEEPUP: PKZIP ended with exit code 255!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.Signal));
        Sandbox box;
        MakeFile(Drive(box) + "/A.TXT", "a");
        const std::string records = box.Records();
        // Broken off by SIGINT, the stand-in ends as its default action would end it; one
        // that no signal reaches ends of itself after a minute, with code 0.
        MakeFile(Drive(box) + "/PKZIP.EXE",
                 "#!/bin/sh\n"
                 "/bin/sleep 60 >/dev/null &\n"
                 "echo $$ $! >" + records + "/pids\n"
                 "trap 'kill $!; echo TERM >" + records + "/signal; exit 3' TERM\n"
                 "trap 'kill $!; echo INT >" + records + "/signal; trap - INT; kill -INT $$' INT\n"
                 "echo PKZIP AT WORK\n"
                 "exec >/dev/null\n"
                 "wait\n");
        ASSERT_EQ(chmod((Drive(box) + "/PKZIP.EXE").c_str(), 0755), 0);
        PipedRun run(box, Drive(box), Command("keepup", {"BACKUP"}));
        ASSERT_TRUE(run.ReadUntil("PKZIP AT WORK\n"));
        ASSERT_EQ(kill(run.Pid(), c.Signal), 0);
        Outcome o = run.Finish();
        EXPECT_EQ(o.Exit, c.Exit);
        EXPECT_EQ(o.Signal, 0);
        EXPECT_EQ(Slurp(records + "/signal"), c.Recorded) << "PKZIP was not told, or not waited for";
        if (c.Report != nullptr) {
            EXPECT_NE(run.Got().find(c.Report), std::string::npos) << run.Got();
            EXPECT_NE(run.Got().find("If you have found"), std::string::npos) << run.Got();
        } else {
            EXPECT_EQ(run.Got().find("If you have found"), std::string::npos);
        }
        EXPECT_NE(access((Drive(box) + "/KEEPUP.DAT").c_str(), F_OK), 0) << "the list file stays";
        // A stand-in left running (before the signal was passed on) is ended here.
        std::istringstream pids(Slurp(records + "/pids"));
        for (pid_t pid; pids >> pid;)
            kill(pid, SIGKILL);
    }
}

// ---- shapes of trees ----------------------------------------------------------------

// Removes a chain dir/D/D/... deeper than any path the host accepts: each step lifts
// the second level up one, so no path ever grows long.
void RemoveChain(const std::string& dir)
{
    std::string top = dir + "/D", lifted = dir + "/LIFTED";
    while (rename((top + "/D").c_str(), lifted.c_str()) == 0) {
        unlink((top + "/F.TXT").c_str());
        rmdir(top.c_str());
        rename(lifted.c_str(), top.c_str());
    }
    unlink((top + "/F.TXT").c_str());
    rmdir(top.c_str());
}

// 3000 levels, a file on each: the walk is breadth-first with no recursion, so it ends
// normally; it reaches as deep as DOS paths go and stamps nothing beyond; no file's
// contents change.
TEST(TreeShapes, ATreeThreeThousandLevelsDeep)
{
    Sandbox box;
    constexpr int Levels = 3000;
    int fd = open(Drive(box).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < Levels; ++i) {
        ASSERT_EQ(mkdirat(fd, "D", 0755), 0) << "level " << i;
        int sub = openat(fd, "D", O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(sub, 0);
        int file = openat(sub, "F.TXT", O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(write(file, "deep", 4), 4);
        close(file);
        fd = sub;
    }
    close(fd);

    std::string out;
    Outcome k = RunToFile(box, Drive(box), box.Records() + "/k",
                          Command("keepup", {"BACKUP", "/L", "/G", "/D01/01/80"}), &out);
    EXPECT_EQ(k.Exit, 11);
    size_t processed = Count(out, "PROCESSING: "), queued = Count(out, "QUEUE: ");
    // \D repeated: a level's path is 2 characters a level. The walk searches down to
    // the 125th level (\D...\D\*.* of 254 characters), whose file's path (256) a text
    // cannot hold; the 126th cannot be searched. Both are reported, nothing deeper seen.
    EXPECT_EQ(processed, 127u);
    EXPECT_EQ(Count(out, "<<< DIR >>>  "), processed - 1);
    EXPECT_EQ(queued, processed - 3);
    std::string d125;
    for (int i = 0; i < 125; ++i)
        d125 += "\\D";
    EXPECT_EQ(Count(out, "KEEPUP: Passed over " + d125 + "\\F.TXT, path too long!"), 1u);
    EXPECT_EQ(Count(out, "KEEPUP: Passed over " + d125 + "\\D, path too long!"), 1u);
    EXPECT_EQ(Count(out, "KEEPUP: Passed over 2 directories or files!"), 1u);
    EXPECT_EQ(Count(out, "Done with KEEPUP, "), 1u);

    Outcome r = RunToFile(box, Drive(box), box.Records() + "/r",
                          Command("redater", {"*.TXT", "/G", "/D01/02/03", "/T12:00"}), &out);
    EXPECT_EQ(r.Exit, 11);
    EXPECT_EQ(Count(out, "TOUCHED: "), queued);
    // Down the chain by descriptors: the host refuses paths that long.
    fd = open(Drive(box).c_str(), O_RDONLY | O_DIRECTORY);
    int stamped = 0;
    for (int i = 0; i < Levels && fd >= 0; ++i) {
        int sub = openat(fd, "D", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = sub;
        char bytes[8] = {};
        int file = openat(fd, "F.TXT", O_RDONLY);
        ASSERT_EQ(read(file, bytes, sizeof bytes), 4) << "level " << i;
        EXPECT_STREQ(bytes, "deep");
        struct stat st;
        fstat(file, &st);
        stamped += st.st_mtime == 1041508800;  // 2003-01-02 12:00 UTC
        close(file);
    }
    close(fd);
    EXPECT_EQ(size_t(stamped), queued);
    RemoveChain(Drive(box));
}

// One directory of 100,000 entries, most under aliases: every file listed once, under
// a name of its own, in order.
TEST(TreeShapes, ADirectoryOfOneHundredThousandEntries)
{
    Sandbox box;
    constexpr int Files = 100000;
    TmpFs fast(Drive(box), "size=16m");  // where it can: a disk takes seconds for them
    std::string dir = Drive(box) + "/BIG";
    MakeDir(dir);
    for (int i = 0; i < Files; ++i) {
        std::string name = i % 4 == 0 ? "N" + std::to_string(i) + ".DAT"
                                      : "long file name " + std::to_string(i) + ".txt";
        int fd = open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0) << name;
        close(fd);
    }
    std::string out;
    Outcome o = RunToFile(box, Drive(box), box.Records() + "/out",
                          Command("keepup", {"BACKUP", "/L", "/G", "/D01/01/80"}), &out);
    EXPECT_EQ(o.Exit, 0);
    std::vector<std::string> names;
    for (const std::string& l : Lines(out))
        if (l.rfind("QUEUE: \\BIG\\", 0) == 0)
            names.push_back(l.substr(12, l.find(' ', 12) - 12));
    ASSERT_EQ(names.size(), size_t(Files));
    for (size_t i = 1; i < names.size(); ++i)
        ASSERT_LT(names[i - 1], names[i]) << "line " << i;
    EXPECT_EQ(Count(out, "Done with KEEPUP, 100000 files queued"), 1u);
}

// Links that loop back (to the directory itself, its parent, the drive, the host
// root) are system entries: never listed, never entered.
TEST(TreeShapes, SymbolicLinkLoopsAreNeverFollowed)
{
    Sandbox box;
    MakeDir(Drive(box) + "/A");
    MakeFile(Drive(box) + "/A/REAL.TXT", "r");
    for (const auto& [link, target] : std::vector<std::pair<std::string, std::string>>{
             {"/A/SELF", "."}, {"/A/UP", ".."}, {"/A/DRIVE", Drive(box)}, {"/HOSTROOT", "/"},
             {"/A/LOOP.TXT", "LOOP.TXT"}})
        ASSERT_EQ(symlink(target.c_str(), (Drive(box) + link).c_str()), 0) << link;
    std::string out;
    Outcome o = RunToFile(box, Drive(box), box.Records() + "/out",
                          Command("keepup", {"BACKUP", "/L", "/G", "/D01/01/80"}), &out);
    EXPECT_EQ(o.Exit, 0);
    std::vector<std::string> walk;
    for (const std::string& l : Lines(out))
        if (l.rfind("PROCESSING: ", 0) == 0 || l.rfind("<<< DIR", 0) == 0 || l.rfind("QUEUE: ", 0) == 0)
            walk.push_back(l.substr(0, l.find(' ', l.find('\\'))));
    EXPECT_EQ(walk, (std::vector<std::string>{"PROCESSING: \\", "<<< DIR >>>  \\A",
                                              "PROCESSING: \\A", "QUEUE: \\A\\REAL.TXT"}));

    Outcome r = RunToFile(box, Drive(box), box.Records() + "/r",
                          Command("redater", {"*.*", "/G", "/D01/02/03", "/T12:00"}), &out);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(Count(out, "TOUCHED: "), 1u);
}

// A REDATER run over a tree of every kind of entry changes stamps only: every byte of
// every file, every link and every name stays as it was, also outside the drive.
TEST(TreeShapes, StampingATreeChangesNoByte)
{
    Sandbox box;
    std::string d = Drive(box);
    for (const char* sub : {"/DOS", "/DOS/SUB", "/long directory name", "/.hidden"})
        MakeDir(d + sub);
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += char(i * 7 + i / 13);
    for (const char* f : {"/A.TXT", "/DOS/COMMAND.COM", "/DOS/SUB/x.txt", "/DOS/SUB/X.TXT",
                          "/long directory name/a rather long file.name.txt", "/.hidden/H.TXT",
                          "/NOEXT", "/EMPTY.DAT"})
        MakeFile(d + f, std::string(f) + bytes.substr(0, std::strlen(f) * 97));
    MakeFile(d + "/RO.TXT", "read-only");
    chmod((d + "/RO.TXT").c_str(), 0444);
    MakeFile(box.Records() + "/target.txt", "outside");
    ASSERT_EQ(symlink((box.Records() + "/target.txt").c_str(), (d + "/LINK.TXT").c_str()), 0);
    time_t outside = MTime(box.Records() + "/target.txt");
    std::map<std::string, std::string> before = Snapshot(d);

    std::string out;
    Outcome o = RunToFile(box, d, box.Records() + "/out",
                          Command("redater", {"*.*", "/G", "/D01/02/03", "/T12:00"}), &out);
    EXPECT_EQ(o.Exit, 0);
    EXPECT_EQ(Count(out, "TOUCHED: "), 6u) << out;
    EXPECT_TRUE(Snapshot(d) == before) << "contents or names changed";
    EXPECT_EQ(MTime(d + "/DOS/COMMAND.COM"), 1041508800);
    EXPECT_NE(MTime(d + "/RO.TXT"), 1041508800);
    EXPECT_NE(MTime(d + "/.hidden/H.TXT"), 1041508800);
    EXPECT_EQ(MTime(box.Records() + "/target.txt"), outside);
    chmod((d + "/RO.TXT").c_str(), 0644);
}

}  // namespace
}  // namespace e2e
