// Directory searches: which entries, with which attributes, in which order, and the
// statuses at the ends.
#include "service/posix/fixture.h"

#include <sys/mount.h>
#include <grp.h>
#include <sys/time.h>
#include <sys/wait.h>

namespace {

class SearchTest : public HostDrive {
protected:
    void SetUp() override
    {
        HostDrive::SetUp();
        Dir("sub");
        File("sub/zeta.txt");
        File("sub/Alpha.TXT");
        File("sub/makefile");
        File("sub/.hidden");
        File("sub/locked.txt");
        chmod(Host("sub/locked.txt").c_str(), 0444);
        Dir("sub/inner");
        Dir("sub/.git");
        symlink("zeta.txt", Host("sub/link.txt").c_str());
        mkfifo(Host("sub/pipe").c_str(), 0644);
        Start();
    }
};

TEST_F(SearchTest, OrdinarySearchGivesFilesAndDirectoriesInNameOrder)
{
    const std::vector<Found> expected = {
        {".", AttrDirectory},          {"..", AttrDirectory},     {"ALPHA.TXT", AttrArchive},
        {"INNER", AttrDirectory},      {"LOCKED.TXT", AttrArchive | AttrReadOnly},
        {"MAKEFILE", AttrArchive},     {"ZETA.TXT", AttrArchive},
    };
    EXPECT_EQ(List("\\SUB\\*.*"), expected);
    EXPECT_EQ(List("C:SUB\\*.*", AttrDirectory), expected);
}

TEST_F(SearchTest, EveryEntryWithAttributes3F)
{
    const std::vector<Found> expected = {
        {".", AttrDirectory},
        {"..", AttrDirectory},
        {"ALPHA.TXT", AttrArchive},
        {"GIT~1", AttrDirectory | AttrHidden},
        {"HIDDEN~1", AttrArchive | AttrHidden},
        {"INNER", AttrDirectory},
        {"LINK.TXT", AttrSystem},  // the link itself, never what it names
        {"LOCKED.TXT", AttrArchive | AttrReadOnly},
        {"MAKEFILE", AttrArchive},
        {"PIPE", AttrSystem},
        {"ZETA.TXT", AttrArchive},
    };
    EXPECT_EQ(List("SUB\\*.*", AttrAny), expected);
}

TEST_F(SearchTest, PatternsSelectByDosNames)
{
    EXPECT_EQ(Names("SUB\\*"), (std::vector<std::string>{".", "..", "INNER", "MAKEFILE"}));
    EXPECT_EQ(Names("SUB\\zeta.TXT", AttrAny), (std::vector<std::string>{"ZETA.TXT"}));
    EXPECT_EQ(Names("SUB\\A????.TXT"), (std::vector<std::string>{"ALPHA.TXT"}));
    EXPECT_EQ(Names("SUB\\HIDDEN~1", AttrAny), (std::vector<std::string>{"HIDDEN~1"}));
    EXPECT_EQ(Names("SUB\\HIDDEN~1"), std::vector<std::string>{});
    // The root has no "." and "..".
    EXPECT_EQ(Names("\\*.*"), (std::vector<std::string>{"SUB"}));
}

TEST_F(SearchTest, StatusesAtTheEnds)
{
    struct Case {
        const char* Pattern;
        uint16_t First;
    } const cases[] = {
        {"SUB\\*.COM", 2},     // nothing matches in a directory that exists
        {"NOSUCH\\*.*", 3},    // the directory does not exist
        {"SUB\\ZETA.TXT\\*.*", 3},
        {"SUB\\", 3},
        {"SUB\\LINK.TXT\\*.*", 3},
        {"X:\\*.*", 15},
    };
    DirEntry e;
    for (const Case& c : cases) {
        EXPECT_EQ(DosFindFirst(View(c.Pattern), AttrAny, e), c.First) << c.Pattern;
    }
    ASSERT_EQ(DosFindFirst(V("SUB\\ZETA.TXT"), AttrDirectory, e), 0);
    EXPECT_EQ(DosFindNext(e), 18);
    EXPECT_EQ(DosFindNext(e), 18);
}

// The host searches paths deeper than DOS holds, up to the 255 characters of a text:
// 31 levels of 7-character names make 248, "\\*.*" 252, and a pattern of the 32nd
// level's name with a star is 255.
TEST_F(SearchTest, PatternsUpToWhatATextHoldsAreSearched)
{
    std::string host, dos;
    for (int level = 0; level < 32; ++level) {
        host += "/d" + std::to_string(100000 + level);
        dos += "\\D" + std::to_string(100000 + level);
    }
    Dir(host.substr(1));
    std::string dir = dos.substr(0, 31 * 8);
    EXPECT_EQ(Names(dir + "\\*.*"), (std::vector<std::string>{".", "..", "D100031"}));
    EXPECT_EQ(Names(dir + "\\D1000*"), (std::vector<std::string>{"D100031"}));
    EXPECT_EQ(DosSearchMax, 255);
}

// A directory the host will not let the run read is access denied, as DOS says of one
// it may not search; one that is not there is a path not found.
TEST_F(SearchTest, AnUnreadableDirectoryIsAccessDenied)
{
    Dir("sub/shut");
    chmod(Host("sub/shut").c_str(), 0);
    chmod(Root.c_str(), 0755);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        constexpr uid_t Nobody = 65534;
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(Nobody, Nobody, Nobody) != 0 ||
                               setresuid(Nobody, Nobody, Nobody) != 0))
            _exit(100);
        DirEntry e;
        _exit(DosFindFirst(V("SUB\\SHUT\\*.*"), AttrDirectory, e));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    chmod(Host("sub/shut").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), AccessDenied);
}

TEST_F(SearchTest, TwoSearchesRunSideBySide)
{
    DirEntry outer, inner;
    std::vector<std::string> seen;
    for (uint16_t st = DosFindFirst(V("SUB\\*.TXT"), AttrDirectory, outer); st == DosOk;
         st = DosFindNext(outer)) {
        seen.push_back(S(outer.Name));
        EXPECT_EQ(DosFindFirst(V("\\*.*"), AttrDirectory, inner), 0);
        EXPECT_EQ(S(inner.Name), "SUB");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ALPHA.TXT", "LOCKED.TXT", "ZETA.TXT"}));
}

// A search by names first, each entry completed on asking, ends with what a full search
// gives: the read-only bit, the size and the stamp.
TEST_F(SearchTest, DetailsAskedForCompleteTheEntry)
{
    File("sub/sized.dat", std::string(1234, 's'));
    auto entries = [&](FindFields fields) {
        std::vector<Found> found;  // each name with its size and stamp
        DirEntry e;
        for (uint16_t st = DosFindFirst(V("SUB\\*.*"), AttrAny, e, fields); st == DosOk; st = DosFindNext(e)) {
            if (fields == FindFields::NameFirst)
                EXPECT_TRUE(DosFindDetails(e)) << S(e.Name);
            found.push_back({S(e.Name) + " " + std::to_string(e.Size) + " " + std::to_string(e.Time), e.Attr});
        }
        return found;
    };
    EXPECT_EQ(entries(FindFields::NameFirst), entries(FindFields::All));
}

TEST_F(SearchTest, EachSearchReadsTheDirectoryAfresh)
{
    DirEntry e;
    EXPECT_EQ(DosFindFirst(V("SUB\\NEW.TXT"), AttrAny, e), 2);
    File("sub/new.txt");  // behind the back-end's back
    EXPECT_EQ(DosFindFirst(V("SUB\\NEW.TXT"), AttrAny, e), 0);
}

TEST_F(SearchTest, SizesAndStampsInLocalTime)
{
    File("sub/sized.dat", std::string(1234, 's'));
    struct Case {
        const char* Tz;
        time_t Mtime;
        DateTime Shown;
    } const cases[] = {
        {"UTC0", 709999999, {1992, 7, 1, 14, 13, 18}},          // seconds rounded down to even
        {"EST5EDT,M3.2.0,M11.1.0", 709999999, {1992, 7, 1, 10, 13, 18}},
        {"UTC0", 86400, {1980, 1, 1, 0, 0, 0}},                  // 1970: the first stamp
        {"UTC0", 7258118400, {2107, 12, 31, 23, 59, 58}},        // 2200: the last stamp
        // The edges of the range: inside the first and the last year a time stays as it
        // is; one second outside either is clamped.
        {"UTC0", 329918400, {1980, 6, 15, 12, 0, 0}},
        {"UTC0", 4336329600, {2107, 6, 1, 0, 0, 0}},
        {"UTC0", 315532799, {1980, 1, 1, 0, 0, 0}},              // 1979-12-31 23:59:59
        {"UTC0", 4354819200, {2107, 12, 31, 23, 59, 58}},        // 2108-01-01 00:00:00
    };
    for (const Case& c : cases) {
        setenv("TZ", c.Tz, 1);
        Start();
        struct timespec times[2] = {{c.Mtime, 0}, {c.Mtime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Host("sub/sized.dat").c_str(), times, 0), 0);
        DirEntry e;
        ASSERT_EQ(DosFindFirst(V("SUB\\SIZED.DAT"), AttrDirectory, e), 0);
        EXPECT_EQ(e.Size, 1234u);
        EXPECT_EQ(e.Time, PackStamp(c.Shown)) << c.Tz << " " << c.Mtime;
    }
}

TEST_F(SearchTest, MountedDirectoryIsASystemEntry)
{
    Dir("sub/mnt");
    if (mount("none", Host("sub/mnt").c_str(), "tmpfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount here: " << strerror(errno);
    std::vector<Found> all = List("SUB\\MNT", AttrAny);
    std::vector<std::string> ordinary = Names("SUB\\MNT");
    umount(Host("sub/mnt").c_str());
    EXPECT_EQ(all, (std::vector<Found>{{"MNT", AttrDirectory | AttrSystem}}));
    EXPECT_TRUE(ordinary.empty());
}

TEST_F(SearchTest, LargeDirectoryListsEveryEntryOnce)
{
    Dir("big");
    for (int i = 0; i < 100000; ++i) {
        std::string name = Host("big/entry-number-" + std::to_string(i) + ".txt");
        close(open(name.c_str(), O_CREAT | O_WRONLY, 0644));
    }
    std::vector<std::string> names = Names("BIG\\*.TXT");
    ASSERT_EQ(names.size(), 100000u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    EXPECT_EQ(Names("BIG\\*.TXT"), names);  // and the same again
}

} // namespace
