// Files through DOS handles: create, open, write, erase, set a stamp, and the statuses
// of what goes wrong.
#include "service/posix/fixture.h"

#include <grp.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <utime.h>

namespace {

using FileTest = HostDrive;

// Creates (or truncates) path and writes text into it: the first failing status, or 0.
uint16_t CreateWith(const std::string& path, const std::string& text)
{
    DosHandle h;
    uint16_t status = DosCreate(V(path), h);
    if (status != 0)
        return status;
    status = DosWrite(h, text.data(), static_cast<uint16_t>(text.size()));
    uint16_t closed = DosClose(h);
    return status != 0 ? status : closed;
}

TEST_F(FileTest, CreateWritesANewFileUnderItsDosName)
{
    Dir("work");
    Start("work");
    ASSERT_EQ(CreateWith("keepup.dat", "\\DOS\\EDIT.COM\r\n"), 0);
    EXPECT_EQ(Read("work/KEEPUP.DAT"), "\\DOS\\EDIT.COM\r\n");
    // A second create truncates the same file, whatever the case.
    ASSERT_EQ(CreateWith("C:\\WORK\\KeepUp.Dat", ""), 0);
    EXPECT_EQ(Read("work/KEEPUP.DAT"), "");
    EXPECT_EQ(Names("*.*", AttrAny), (std::vector<std::string>{".", "..", "KEEPUP.DAT"}));
    EXPECT_EQ(DosErase(V("KEEPUP.DAT")), 0);
    EXPECT_FALSE(std::filesystem::exists(Host("work/KEEPUP.DAT")));
    EXPECT_EQ(DosErase(V("KEEPUP.DAT")), 2);
}

// A host program handed the DOS name (PKZIP given @KEEPUP.DAT) must find the file that
// was written, and a create must never truncate or rename a host file whose name is not
// the DOS name exactly: that is a host user's own file.
TEST_F(FileTest, CreateReplacesOnlyAHostFileNamedAsDosNamesIt)
{
    struct Case {
        const char* Dir;
        std::vector<std::pair<const char*, const char*>> Files;  // host name, contents
        const char* Created;
        uint16_t Status;
    } const cases[] = {
        {"exact", {{"KEEPUP.DAT", "old"}}, "keepup.dat", 0},
        {"lower", {{"keepup.dat", "old"}}, "KEEPUP.DAT", 5},
        {"mixed", {{"Keepup.Dat", "old"}}, "KEEPUP.DAT", 5},
        // Both show as aliases; no DOS file is named KEEPUP.DAT, and none can be made.
        {"both", {{"KEEPUP.DAT", "upper"}, {"keepup.dat", "lower"}}, "KEEPUP.DAT", 5},
        {"long", {{"Long File Name.txt", "old"}}, "LONGFI~1.TXT", 5},
    };
    for (const Case& c : cases) {
        Dir(c.Dir);
        for (const auto& [name, text] : c.Files)
            File(std::string(c.Dir) + "/" + name, text);
        Start(c.Dir);
        EXPECT_EQ(CreateWith(c.Created, "new"), c.Status) << c.Dir;
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Host(c.Dir)))
            names.push_back(e.path().filename());
        EXPECT_EQ(names.size(), c.Files.size()) << c.Dir << ": a file made or renamed";
        for (const auto& [name, text] : c.Files)
            EXPECT_EQ(Read(std::string(c.Dir) + "/" + name), c.Status == 0 ? "new" : text)
                << c.Dir << " " << name;
    }
}

TEST_F(FileTest, AliasedFilesAreOpenedAndErasedThroughTheirAlias)
{
    File("Long File Name.txt", "old");
    Start();
    DosHandle h;
    ASSERT_EQ(DosOpenReadWrite(V("LONGFI~1.TXT"), h), 0);
    EXPECT_EQ(DosWrite(h, "new", 3), 0);
    DosClose(h);
    EXPECT_EQ(Read("Long File Name.txt"), "new");
    EXPECT_EQ(DosErase(V("longfi~1.txt")), 0);
    EXPECT_FALSE(std::filesystem::exists(Host("Long File Name.txt")));
}

TEST_F(FileTest, StatusesOfRefusedOperations)
{
    File("locked.txt");
    chmod(Host("locked.txt").c_str(), 0444);
    Dir("dir");
    symlink("/etc/passwd", Host("link").c_str());
    Start();
    DosHandle h;
    struct Case {
        const char* What;
        uint16_t Status;
    } const opens[] = {
        {"LOCKED.TXT", 5},  // read-only, for root as well
        {"DIR", 5},
        {"LINK", 5},        // a link is not followed
        {"MISSING.TXT", 2},
        {"NODIR\\A.TXT", 3},
        {"BAD|NAME", 3},
    };
    for (const Case& c : opens)
        EXPECT_EQ(DosOpenReadWrite(View(c.What), h), c.Status) << c.What;
    EXPECT_EQ(DosCreate(V("LOCKED.TXT"), h), 5);
    EXPECT_EQ(Read("locked.txt"), "x");
    EXPECT_EQ(DosCreate(V("LINK"), h), 5);
    EXPECT_EQ(DosCreate(V("NODIR\\A.TXT"), h), 3);
    EXPECT_EQ(DosCreate(V("A*.TXT"), h), 3);
    EXPECT_EQ(DosErase(V("LOCKED.TXT")), 5);
    EXPECT_EQ(DosErase(V("DIR")), 5);
    EXPECT_EQ(DosErase(V("NODIR\\A.TXT")), 3);
}

// Without the power to override mode bits the host refuses such opens itself, and the
// back-end leaves the check to it: the statuses must stay the same.
TEST_F(FileTest, RefusedOpensAreTheSameWithoutTheOverride)
{
    File("locked.txt");
    chmod(Host("locked.txt").c_str(), 0444);
    File("open.txt");
    Dir("dir");
    Start();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        syscall(SYS_capget, &header, data);
        data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        if (syscall(SYS_capset, &header, data) != 0)
            _exit(100);
        Start();
        DosHandle h;
        int failed = 0;
        failed |= DosOpenReadWrite(V("LOCKED.TXT"), h) != 5 ? 1 : 0;
        failed |= DosOpenReadWrite(V("DIR"), h) != 5 ? 2 : 0;
        failed |= DosCreate(V("LOCKED.TXT"), h) != 5 ? 4 : 0;
        failed |= DosOpenReadWrite(V("OPEN.TXT"), h) != 0 ? 8 : 0;
        _exit(failed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100)
        GTEST_SKIP() << "cannot drop the override here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bits of the cases that failed";
    EXPECT_EQ(Read("locked.txt"), "x");
}

// A file is read-only when nobody may write it: any one write bit, the owner's, the
// group's or the others', keeps it writable for DOS. Opening for writing, creating over
// it and erasing it all follow that one rule.
TEST_F(FileTest, ReadOnlyMeansThatNobodyMayWrite)
{
    struct Case {
        mode_t Mode;
        bool ReadOnly;
    } const cases[] = {
        {0444, true}, {0555, true}, {0644, false}, {0464, false}, {0446, false}, {0244, false},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0" << std::oct << c.Mode);
        if (!c.ReadOnly && (c.Mode & 0600) != 0600 && geteuid() != 0) {
            skipped = true;  // the host itself refuses others than root
            continue;
        }
        const uint16_t status = c.ReadOnly ? 5 : 0;
        File("F.TXT", "old");
        chmod(Host("F.TXT").c_str(), c.Mode);
        Start();
        DosHandle h;
        uint16_t opened = DosOpenReadWrite(V("F.TXT"), h);
        EXPECT_EQ(opened, status);
        if (opened == 0)
            DosClose(h);
        uint16_t created = DosCreate(V("F.TXT"), h);
        EXPECT_EQ(created, status);
        if (created == 0)
            DosClose(h);
        EXPECT_EQ(Read("F.TXT"), c.ReadOnly ? "old" : "");
        EXPECT_EQ(DosErase(V("F.TXT")), status);
        EXPECT_EQ(std::filesystem::exists(Host("F.TXT")), c.ReadOnly);
        std::filesystem::remove(Host("F.TXT"));
    }
    if (skipped)
        GTEST_SKIP() << "the modes its owner may not read and write need root";
}

// ---- a file opened right after its search found it --------------------------------

time_t MTimeOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtime;
}

size_t OpenDescriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Such an open is made only when the handle is first written, so that a stamp needs no
// descriptor; the handle must still act as any open file: written, stamped, closed
// once, and stamping the right file after its search has ended and another search took
// its directory's place.
TEST_F(FileTest, AFileOpenedAsItsSearchFoundItActsAsAnyOpenFile)
{
    File("f.txt", "old!");
    File("C.TXT", "to be created anew");
    Dir("sub");
    File("sub/g.txt");
    Start();
    const PackedStamp first = PackStamp({2003, 1, 2, 12, 0, 0}), second = PackStamp({1999, 9, 9, 9, 9, 8});
    DirEntry e, other;
    ASSERT_EQ(DosFindFirst(V("F.TXT"), AttrDirectory, e), 0);
    DosHandle h;
    size_t before = OpenDescriptors();
    ASSERT_EQ(DosOpenReadWrite(V("F.TXT"), h), 0);
    EXPECT_FALSE(DosIsCharDevice(h));
    EXPECT_EQ(DosSetFileTime(h, second), 0);
    EXPECT_EQ(OpenDescriptors(), before) << "no descriptor before the first write";
    EXPECT_EQ(MTimeOf(Host("f.txt")), 936868148);
    EXPECT_EQ(DosWrite(h, "new", 3), 0);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    EXPECT_EQ(DosSetFileTime(h, first), 0);
    EXPECT_EQ(DosClose(h), 0);
    EXPECT_EQ(DosClose(h), 6);
    EXPECT_EQ(Read("f.txt"), "new!");
    EXPECT_EQ(MTimeOf(Host("f.txt")), 1041508800);

    time_t untouched = MTimeOf(Host("sub/g.txt"));
    ASSERT_EQ(DosFindFirst(V("F.TXT"), AttrDirectory, e), 0);
    ASSERT_EQ(DosOpenReadWrite(V("F.TXT"), h), 0);
    ASSERT_EQ(DosFindNext(e), NoMoreFiles);
    ASSERT_EQ(DosFindFirst(V("SUB\\G.TXT"), AttrDirectory, other), 0);
    EXPECT_EQ(DosSetFileTime(h, second), 0);
    EXPECT_EQ(DosClose(h), 0);
    EXPECT_EQ(MTimeOf(Host("f.txt")), 936868148);
    EXPECT_EQ(MTimeOf(Host("sub/g.txt")), untouched);
    EXPECT_EQ(Read("f.txt"), "new!");

    // A create of the file a search has just returned truncates it at once.
    ASSERT_EQ(DosFindFirst(V("C.TXT"), AttrDirectory, e), 0);
    ASSERT_EQ(DosCreate(V("C.TXT"), h), 0);
    EXPECT_EQ(DosClose(h), 0);
    EXPECT_EQ(Read("C.TXT"), "");
}

// A file opened by the path its search found it by (a walk stamping what it lists) is the
// file the search found, even where its directory has been read anew since and a name
// made meanwhile sorts before it; named any other way, the path goes by the directory as
// it is read now, where the alias given before stays with its file too.
TEST_F(FileTest, TheFileASearchFoundIsTheOneOpenedByItsPath)
{
    struct Case {
        const char* What;
        const char* Opened;
        const char* Stamped;  // the host file that gets the stamp
    } const cases[] = {
        {"as the search found it", "\\D\\LONGNA~1.TXT", "D/Long name 1.txt"},
        {"another way", "\\D\\.\\LONGNA~1.TXT", "D/Long name 1.txt"},
    };
    const PackedStamp stamp = PackStamp({2003, 1, 2, 12, 0, 0});
    for (const Case& c : cases) {
        std::filesystem::remove_all(Host("D"));
        Dir("D");
        File("D/Long name 1.txt", "one");
        Start();
        DirEntry e;
        ASSERT_EQ(DosFindFirst(V("\\D\\*.TXT"), AttrDirectory, e), 0) << c.What;
        ASSERT_EQ(S(e.Name), "LONGNA~1.TXT");
        File("D/Long name 0.txt", "zero");  // behind the back-end's back
        DosHandle h;
        EXPECT_EQ(DosOpenReadWrite(V("\\D\\NEW.TXT"), h), FileNotFound);  // D is read anew
        ASSERT_EQ(DosOpenReadWrite(V(c.Opened), h), 0) << c.What;
        EXPECT_EQ(DosSetFileTime(h, stamp), 0);
        EXPECT_EQ(DosClose(h), 0);
        EXPECT_EQ(MTimeOf(Host(c.Stamped)), 1041508800) << c.What;
    }
}

// Who may open a file for reading and writing, and then stamp it, is the same whether a
// search has just found it or not: its owner with read and write permission, root
// where a write bit is set, and nobody else (another user's file opens where its bits
// allow, but only the owner may set its stamp).
TEST_F(FileTest, WhoMayOpenAndStampAFileIsTheSameRightAfterItsSearch)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to give files to another user";
    constexpr uid_t Nobody = 65534;
    struct Case {
        bool AsNobody;  // the run's user; else root
        bool Owned;     // the file is the run's user's; else root's or nobody's
        mode_t Mode;
        uint16_t Opened;
        bool Stamped;
    } const cases[] = {
        {true, true, 0644, 0, true},   {true, true, 0600, 0, true},  {true, true, 0444, 5, false},
        {true, true, 0244, 5, false},  {true, false, 0666, 0, false}, {true, false, 0644, 5, false},
        {false, true, 0244, 0, true},  {false, false, 0644, 0, true}, {false, true, 0444, 5, false},
    };
    chmod(Root.c_str(), 0755);
    for (const Case& c : cases) {
        for (bool searched : {false, true}) {
            SCOPED_TRACE(testing::Message() << (c.AsNobody ? "nobody" : "root") << (c.Owned ? " owns" : " does not own")
                                            << " mode 0" << std::oct << c.Mode << (searched ? ", searched" : ""));
            File("f.txt", "x");
            utime(Host("f.txt").c_str(), nullptr);
            bool nobodys = c.AsNobody == c.Owned;
            ASSERT_EQ(chown(Host("f.txt").c_str(), nobodys ? Nobody : 0, nobodys ? Nobody : 0), 0);
            ASSERT_EQ(chmod(Host("f.txt").c_str(), c.Mode), 0);
            time_t before = MTimeOf(Host("f.txt"));
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (c.AsNobody && (setgroups(0, nullptr) != 0 || setresgid(Nobody, Nobody, Nobody) != 0 ||
                                   setresuid(Nobody, Nobody, Nobody) != 0))
                    _exit(100);
                Start();
                DirEntry e;
                if (searched && DosFindFirst(V("F.TXT"), AttrDirectory, e) != 0)
                    _exit(101);
                DosHandle h;
                uint16_t opened = DosOpenReadWrite(V("F.TXT"), h);
                if (opened == 0) {
                    DosSetFileTime(h, PackStamp({2003, 1, 2, 12, 0, 0}));
                    DosClose(h);
                }
                _exit(opened);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_LT(WEXITSTATUS(status), 100) << "the child could not set up";
            EXPECT_EQ(WEXITSTATUS(status), c.Opened);
            EXPECT_EQ(MTimeOf(Host("f.txt")), c.Stamped ? 1041508800 : before);
        }
    }
}

// A running program's file cannot be opened for writing on the host, found by a search
// or not, so it is not stamped either.
TEST_F(FileTest, ARunningProgramsFileIsRefusedAsBeforeItsSearch)
{
    std::filesystem::copy_file("/bin/sleep", Host("sleep.txt"));
    time_t before = MTimeOf(Host("sleep.txt"));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(Host("sleep.txt").c_str(), "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    int fd = -1;
    for (int tries = 0; tries < 500 && (fd = open(Host("sleep.txt").c_str(), O_RDWR)) >= 0; ++tries) {
        close(fd);
        usleep(1000);  // until the child runs it
    }
    if (fd >= 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        GTEST_SKIP() << "this kernel lets a running program's file be opened for writing";
    }
    Start();
    DirEntry e;
    ASSERT_EQ(DosFindFirst(V("SLEEP.TXT"), AttrDirectory, e), 0);
    DosHandle h;
    uint16_t opened = DosOpenReadWrite(V("SLEEP.TXT"), h);
    EXPECT_NE(opened, 0);
    if (opened == 0) {
        DosSetFileTime(h, PackStamp({2003, 1, 2, 12, 0, 0}));
        DosClose(h);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(MTimeOf(Host("sleep.txt")), before);
}

TEST_F(FileTest, FailedWritesMapToDosStatuses)
{
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(DosWrite(static_cast<DosHandle>(full), "abc", 3), 101);
    close(full);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    EXPECT_EQ(DosWrite(static_cast<DosHandle>(ends[1]), "abc", 3), 160);  // and no SIGPIPE
    close(ends[1]);
    EXPECT_EQ(DosWrite(999, "abc", 3), 6);
    EXPECT_EQ(DosClose(999), 6);
}

// A write stopped by the file-size limit stores fewer bytes than given: 101, and the
// process goes on (the limit's signal would end it).
// Writes twice to BIG.TXT under a file-size limit of 2 bytes: 0 when both give 101.
int WriteAtTheLimit()
{
    DosHandle h;
    if (DosOpenReadWrite(V("BIG.TXT"), h) != 0)
        return 1;
    struct rlimit limit = {2, 2};
    setrlimit(RLIMIT_FSIZE, &limit);
    uint16_t first = DosWrite(h, "abc", 3);   // 2 of 3 stored
    uint16_t second = DosWrite(h, "abc", 3);  // none stored
    return first == 101 && second == 101 ? 0 : 2;
}

TEST_F(FileTest, AWriteAtTheFileSizeLimitIsAShortWrite)
{
    File("big.txt", "");
    Start();
    EXPECT_EXIT(_exit(WriteAtTheLimit()), ::testing::ExitedWithCode(0), "");
}

TEST_F(FileTest, CharacterDevices)
{
    int null = open("/dev/null", O_WRONLY);
    EXPECT_TRUE(DosIsCharDevice(static_cast<DosHandle>(null)));
    close(null);
    File("plain.txt");
    Start();
    DosHandle h;
    ASSERT_EQ(DosOpenReadWrite(V("PLAIN.TXT"), h), 0);
    EXPECT_FALSE(DosIsCharDevice(h));
    DosClose(h);
}

TEST_F(FileTest, SetFileTimeStampsTheHostFileInLocalTime)
{
    File("stamp.me");
    struct Case {
        const char* Tz;
        DateTime Stamp;
        time_t Expected;
    } const cases[] = {
        {"UTC0", {1992, 6, 1, 0, 0, 0}, 707356800},
        {"UTC0", {2024, 2, 29, 23, 59, 58}, 1709251198},
        {"EST5EDT,M3.2.0,M11.1.0", {1992, 7, 1, 12, 0, 0}, 710006400},
        {"EST5EDT,M3.2.0,M11.1.0", {1992, 1, 15, 12, 0, 0}, 695494800},
    };
    for (const Case& c : cases) {
        setenv("TZ", c.Tz, 1);
        Start();
        DosHandle h;
        ASSERT_EQ(DosOpenReadWrite(V("STAMP.ME"), h), 0);
        EXPECT_EQ(DosSetFileTime(h, PackStamp(c.Stamp)), 0);
        EXPECT_EQ(DosClose(h), 0);
        struct stat st;
        ASSERT_EQ(stat(Host("stamp.me").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, c.Expected) << c.Tz;
        EXPECT_EQ(st.st_atime, c.Expected) << c.Tz;
        DirEntry e;
        DosFindFirst(V("STAMP.ME"), AttrDirectory, e);
        EXPECT_EQ(e.Time, PackStamp(c.Stamp));  // and reads back the same
    }
}

TEST_F(FileTest, CtrlCIsTakenAtTheNextDosCall)
{
    EXPECT_EXIT(
        {
            DosTakeVectors([] { _exit(42); });
            raise(SIGINT);  // only noted
            DosGetDate();   // the call reports it
            _exit(0);
        },
        ::testing::ExitedWithCode(42), "");
    EXPECT_EXIT(
        {
            DosTakeVectors([] { _exit(42); });
            DosRestoreVectors();
            raise(SIGINT);
            _exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

} // namespace
