// The walker on real host trees, each walk in a child process on a temporary drive:
// what only a host shows (hidden names, links, permissions, a tree changed during the
// walk, paths deeper than DOS searches). Its own rules are tested over the in-memory
// layer (rules/walk_test.cpp).
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "temp_drive.h"
#include "walk_record.h"
#include "console.h"
#include "dos.h"
#include "parms.h"
#include "program.h"
#include "run.h"
#include "text.h"
#include "walk.h"

namespace fs = std::filesystem;

namespace {

class WalkTest : public TempDriveTest {
protected:
    void File(const std::string& path, size_t size = 0)
    {
        TempDriveTest::File(path, std::string(size, 'x'));
    }

    // Walks the drive with the current directory at cwd; the walk's lines, then the
    // count of acted-on files, then the end's report of what was passed over (and its
    // exit code). Root walks as nobody where asked, since permissions do not keep root out.
    ChildResult Walk(const std::string& cwd, bool global, bool asNobody = false)
    {
        ChildResult r = RunInChild(RecordingWalk, cwd, 0x1000, [global, asNobody] {
            constexpr uid_t Nobody = 65534;
            if (asNobody && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setresgid(Nobody, Nobody, Nobody) != 0 ||
                 setresuid(Nobody, Nobody, Nobody) != 0))
                DosExit(100);
            ThisRun.Settings.WholeDrive = global;
            WalkDrive();
            Write("COUNT ");
            WriteLn(View(LongStr(ThisRun.FileCount)));
            EndRun(ReportPassedOver());
        });
        EXPECT_FALSE(r.Out.empty());
        if (!r.Out.empty())
            EXPECT_EQ(r.Out.front().rfind("PROCESSING: ", 0), 0u) << r.Out.front();
        return r;
    }
};

TEST_F(WalkTest, HiddenAndSystemEntriesAreNeitherSelectedNorVisited)
{
    File("A.TXT");
    File(".HIDDEN.TXT");
    File(".HDIR/IN.TXT");
    File("DIR/B.TXT");
    fs::create_symlink(Drive / "A.TXT", Drive / "LINK.TXT");
    fs::create_directory_symlink(Drive / "DIR", Drive / "LINKDIR");
    ChildResult r = Walk("", true);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, (Lines{
                         "PROCESSING: \\",
                         "FILTER \\A.TXT A.TXT",
                         "ACTION \\ A.TXT 0",
                         "<<< DIR >>>  \\DIR",
                         "PROCESSING: \\DIR",
                         "FILTER \\DIR\\B.TXT B.TXT",
                         "ACTION \\DIR\\ B.TXT 0",
                         "COUNT 2",
                     }));
}

TEST_F(WalkTest, ADirectoryThatVanishedIsReportedAndTheWalkGoesOn)
{
    File("A/X.TXT");
    File("B/Y.TXT");
    Dir("B/C");
    // After both are queued, before B is visited.
    AfterAction = [gone = Drive / "B"] { fs::remove_all(gone); };
    ChildResult r = Walk("", true);
    AfterAction = nullptr;
    EXPECT_EQ(r.Exit, 11);
    EXPECT_EQ(r.Out, (Lines{
                         "PROCESSING: \\",
                         "<<< DIR >>>  \\A",
                         "<<< DIR >>>  \\B",
                         "PROCESSING: \\A",
                         "FILTER \\A\\X.TXT X.TXT",
                         "ACTION \\A\\ X.TXT 0",
                         "PROCESSING: \\B",
                         "TEST: Passed over \\B, path not found!",
                         "COUNT 1",
                         "TEST: Passed over 1 directories or files!",
                         "",
                     }));
}

// A queued directory may have been read ahead while the walk was in an earlier one
// (given a second processor); what changed in it since is seen all the same.
TEST_F(WalkTest, AQueuedDirectoryChangedBeforeItsVisitIsSeenAsItIsThen)
{
    File("A/X.TXT");
    File("B/OLD.TXT");
    File("C/Z.TXT", 5);
    bool changed = false;
    AfterAction = [this, &changed] {
        if (changed)
            return;
        changed = true;
        usleep(100000);  // time for the helpers to read B and C
        fs::remove(Drive / "B/OLD.TXT");
        File("B/ADDED.TXT", 3);
        fs::rename(Drive / "C/Z.TXT", Drive / "C/Y.TXT");
    };
    ChildResult r = Walk("", true);
    AfterAction = nullptr;
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, (Lines{
                         "PROCESSING: \\",
                         "<<< DIR >>>  \\A",
                         "<<< DIR >>>  \\B",
                         "<<< DIR >>>  \\C",
                         "PROCESSING: \\A",
                         "FILTER \\A\\X.TXT X.TXT",
                         "ACTION \\A\\ X.TXT 0",
                         "PROCESSING: \\B",
                         "FILTER \\B\\ADDED.TXT ADDED.TXT",
                         "ACTION \\B\\ ADDED.TXT 3",
                         "PROCESSING: \\C",
                         "FILTER \\C\\Y.TXT Y.TXT",
                         "ACTION \\C\\ Y.TXT 5",
                         "COUNT 3",
                     }));
}

// A directory the walk may not look into is reported, and the walk goes on past it, in
// the current directory as across the drive: one it may not read, and one it may read
// but not search (its names are listed, but none can be looked into: no file of it is
// taken for gone). Across the drive it is read ahead; the current directory is not. A
// filter by names has the search stat no entry before it asks.
TEST_F(WalkTest, AnUnreadableDirectoryIsReportedAndTheWalkGoesOn)
{
    File("LOCKED/X.TXT");
    File("LOCKED/IN/Y.TXT");
    File("OPEN/Z.TXT");
    fs::permissions(Drive, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    using fs::perms;
    const perms modes[] = {
        perms::none,                                             // 000
        perms::owner_write | perms::owner_exec,                  // -wx: not to be read
        perms::owner_read | perms::group_read | perms::others_read,  // r--: not to be searched
        perms::owner_read | perms::owner_write,                  // rw-
    };
    for (perms mode : modes) {
        for (bool byName : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << std::oct << static_cast<unsigned>(mode)
                                            << (byName ? ", by name" : ""));
            RecordingWalk.FilterByName = byName;
            // nobody owns it, so that the owner's bits are the ones that count
            ASSERT_EQ(chown((Drive / "LOCKED").c_str(), 65534, 65534), geteuid() == 0 ? 0 : -1);
            fs::permissions(Drive / "LOCKED", mode);
            ChildResult global = Walk("", true, true);
            ChildResult here = Walk("LOCKED", false, true);
            fs::permissions(Drive / "LOCKED", fs::perms::owner_all);
            EXPECT_EQ(global.Exit, 11);
            EXPECT_EQ(global.Out, (Lines{"PROCESSING: \\", "<<< DIR >>>  \\LOCKED", "<<< DIR >>>  \\OPEN",
                                         "PROCESSING: \\LOCKED", "TEST: Passed over \\LOCKED, access denied!",
                                         "PROCESSING: \\OPEN", "FILTER \\OPEN\\Z.TXT Z.TXT",
                                         "ACTION \\OPEN\\ Z.TXT 0", "COUNT 1",
                                         "TEST: Passed over 1 directories or files!", ""}));
            EXPECT_EQ(here.Exit, 11);
            EXPECT_EQ(here.Out, (Lines{"PROCESSING: C:\\LOCKED", "TEST: Passed over C:\\LOCKED, access denied!",
                                       "COUNT 0", "TEST: Passed over 1 directories or files!", ""}));
        }
    }
    RecordingWalk.FilterByName = false;
}

// Searched by names, a directory that may be read but not searched shows its names;
// the first file whose details are refused ends its search, and the rest is reported.
TEST_F(WalkTest, AFileRefusedInADirectoryThatMayNotBeSearchedEndsItsSearch)
{
    File("LOCKED/X.TXT");
    File("LOCKED/Y.TXT");
    fs::permissions(Drive, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    ASSERT_EQ(chown((Drive / "LOCKED").c_str(), 65534, 65534), geteuid() == 0 ? 0 : -1);
    fs::permissions(Drive / "LOCKED", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RecordingWalk.FilterByName = true;
    ChildResult r = Walk("", true, true);
    RecordingWalk.FilterByName = false;
    fs::permissions(Drive / "LOCKED", fs::perms::owner_all);
    EXPECT_EQ(r.Exit, 11);
    EXPECT_EQ(r.Out, (Lines{"PROCESSING: \\", "<<< DIR >>>  \\LOCKED", "PROCESSING: \\LOCKED",
                            "FILTER \\LOCKED\\X.TXT X.TXT",
                            "TEST: Passed over the rest of \\LOCKED, access denied!", "COUNT 0",
                            "TEST: Passed over 1 directories or files!", ""}));
}

// The host searches patterns up to the 255 characters a text holds: 27 levels of
// 8-character names make 243, so \ABCDEFG below them (251 with "\*.*" 255) is searched
// and \ABCDEFGH is not. In \ABCDEFG (252 with its "\") a name of 3 characters still
// makes a path a text holds, one of 4 or more does not: that file and that directory
// are reported by their whole paths and neither is cut to another name.
TEST_F(WalkTest, PathsTooLongForASearchOrATextAreReportedWholeAndPassedOver)
{
    std::string host, dos;
    for (int level = 0; level < 27; ++level) {
        host += "DDDDDDDD/";
        dos += "\\DDDDDDDD";
    }
    File(host + "ABCDEFG/ABC");
    File(host + "ABCDEFG/ABCD");
    Dir(host + "ABCDEFG/SUBDIR");
    File(host + "ABCDEFGH/OUT.TXT");
    ChildResult r = Walk("", true);
    EXPECT_EQ(r.Exit, 11);
    const std::string in = dos + "\\ABCDEFG";
    const Lines tail = {
        "PROCESSING: " + dos,
        "<<< DIR >>>  " + in,
        "<<< DIR >>>  " + dos + "\\ABCDEFGH",
        "PROCESSING: " + in,
        "FILTER " + in + "\\ABC ABC",
        "ACTION " + in + "\\ ABC 0",
        "TEST: Passed over " + in + "\\ABCD, path too long!",
        "TEST: Passed over " + in + "\\SUBDIR, path too long!",
        "PROCESSING: " + dos + "\\ABCDEFGH",
        "TEST: Passed over " + dos + "\\ABCDEFGH, path too long!",
        "COUNT 1",
        "TEST: Passed over 3 directories or files!",
        "",
    };
    ASSERT_GE(r.Out.size(), tail.size());
    EXPECT_EQ(Lines(r.Out.end() - tail.size(), r.Out.end()), tail);
}

}  // namespace
