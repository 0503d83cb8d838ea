// The walker on real trees, each walk in a child process on a temporary drive.
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "temp_drive.h"
#include "console.h"
#include "dos.h"
#include "parms.h"
#include "program.h"
#include "run.h"
#include "text.h"
#include "walk.h"

namespace fs = std::filesystem;

namespace {

// Host directory removed by the file action, to make a queued directory vanish.
std::string VanishOnAction;
// Run by the file action, to change a queued directory.
std::function<void()> ChangeOnAction;

// The hooks report on the console so that their lines fall in order among the walker's.
// Files whose names begin with N are not selected; those beginning with U are acted on
// but do not count, as a file the action could not act on.
bool RecordFilter(StrView path, const DirEntry& entry)
{
    Write("FILTER ");
    Write(path);
    Write(" ");
    WriteLn(View(entry.Name));
    return entry.Name.Text[0] != 'N';
}

bool RecordAction(StrView dir, StrView name, const DirEntry& entry)
{
    Write("ACTION ");
    Write(dir);
    Write(" ");
    Write(name);
    Write(" ");
    WriteLn(View(LongStr(int32_t(entry.Size))));
    if (!VanishOnAction.empty())
        fs::remove_all(VanishOnAction);
    if (ChangeOnAction)
        ChangeOnAction();
    return name.Text[0] != 'U';
}

ProgramDesc TestDesc = {
    .Title = "TEST",
    .NoticeAmount = "$0",
    .MessagePrefix = "TEST: ",
    .UsageFirst = "USAGE:  TEST",
    .EnvName = "WALKTEST",
    .FileFilter = RecordFilter,
    .FileAction = RecordAction,
    .ExcludedName = "SKIP.DAT",
    .Subdirs = SubdirRule::GlobalOnly,
};

class WalkTest : public TempDriveTest {
protected:
    void File(const std::string& path, size_t size = 0)
    {
        TempDriveTest::File(path, std::string(size, 'x'));
    }

    // Walks the drive with the current directory at cwd; the walk's lines, then the
    // count of acted-on files, then the end's report of what was passed over (and its
    // exit code). Root walks as nobody where asked, since permissions do not keep root out.
    ChildResult Walk(const std::string& cwd, bool global, SubdirRule rule = SubdirRule::GlobalOnly,
                  uint16_t heapParagraphs = 0x1000, bool asNobody = false)
    {
        TestDesc.Subdirs = rule;
        ChildResult r = RunInChild(TestDesc, cwd, heapParagraphs, [global, asNobody] {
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

    // The tree of the global-mode example: in directory order the root holds the
    // selected A.TXT, the directory DOS, the unselected NOTSEL.TXT and UTIL.
    void ExampleTree()
    {
        File("A.TXT", 1);
        File("NOTSEL.TXT");
        File("DOS/X.COM", 2);
        Dir("DOS/XSUB");
        File("UTIL/Y.EXE", 3);
    }
};

TEST_F(WalkTest, GlobalModeVisitsTheDriveLevelByLevelFromTheRoot)
{
    ExampleTree();
    Dir("UTIL/DEEP");
    ChildResult r = Walk("UTIL/DEEP", true);  // the current directory plays no part
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, (Lines{
                         "PROCESSING: \\",
                         "FILTER \\A.TXT A.TXT",
                         "ACTION \\ A.TXT 1",
                         "<<< DIR >>>  \\DOS",
                         "FILTER \\NOTSEL.TXT NOTSEL.TXT",
                         "<<< DIR >>>  \\UTIL",
                         "PROCESSING: \\DOS",
                         "FILTER \\DOS\\X.COM X.COM",
                         "ACTION \\DOS\\ X.COM 2",
                         "<<< DIR >>>  \\DOS\\XSUB",
                         "PROCESSING: \\UTIL",
                         "<<< DIR >>>  \\UTIL\\DEEP",
                         "FILTER \\UTIL\\Y.EXE Y.EXE",
                         "ACTION \\UTIL\\ Y.EXE 3",
                         "PROCESSING: \\DOS\\XSUB",
                         "PROCESSING: \\UTIL\\DEEP",
                         "COUNT 3",
                     }));
}

struct CurrentDirCase {
    const char* Cwd;
    SubdirRule Rule;
    Lines Expected;
};

TEST_F(WalkTest, WithoutGlobalModeOnlyTheCurrentDirectoryIsVisited)
{
    const CurrentDirCase cases[] = {
        {"", SubdirRule::GlobalOnly,
         {"PROCESSING: C:\\", "FILTER C:\\A.TXT A.TXT", "ACTION C:\\ A.TXT 1",
          "FILTER C:\\NOTSEL.TXT NOTSEL.TXT", "COUNT 1"}},
        // Reported and queued, but not visited.
        {"", SubdirRule::Always,
         {"PROCESSING: C:\\", "FILTER C:\\A.TXT A.TXT", "ACTION C:\\ A.TXT 1",
          "<<< DIR >>>  C:\\DOS", "FILTER C:\\NOTSEL.TXT NOTSEL.TXT", "<<< DIR >>>  C:\\UTIL",
          "COUNT 1"}},
        {"DOS", SubdirRule::Always,
         {"PROCESSING: C:\\DOS", "FILTER C:\\DOS\\X.COM X.COM", "ACTION C:\\DOS\\ X.COM 2",
          "<<< DIR >>>  C:\\DOS\\XSUB", "COUNT 1"}},
        {"DOS/XSUB", SubdirRule::Always, {"PROCESSING: C:\\DOS\\XSUB", "COUNT 0"}},
    };
    ExampleTree();
    for (const CurrentDirCase& c : cases) {
        ChildResult r = Walk(c.Cwd, false, c.Rule);
        EXPECT_EQ(r.Exit, 0) << "in " << c.Cwd;
        EXPECT_EQ(r.Out, c.Expected) << "in " << c.Cwd;
    }
}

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

TEST_F(WalkTest, OnlyTheFilesTheActionCountsAreCounted)
{
    File("A.TXT");
    File("U1.TXT");
    File("SUB/U2.TXT");
    File("SUB/Z.TXT");
    ChildResult r = Walk("", true);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, (Lines{
                         "PROCESSING: \\",
                         "FILTER \\A.TXT A.TXT",
                         "ACTION \\ A.TXT 0",
                         "<<< DIR >>>  \\SUB",
                         "FILTER \\U1.TXT U1.TXT",
                         "ACTION \\ U1.TXT 0",
                         "PROCESSING: \\SUB",
                         "FILTER \\SUB\\U2.TXT U2.TXT",
                         "ACTION \\SUB\\ U2.TXT 0",
                         "FILTER \\SUB\\Z.TXT Z.TXT",
                         "ACTION \\SUB\\ Z.TXT 0",
                         "COUNT 2",
                     }));
}

TEST_F(WalkTest, TheExcludedNameIsAskedAboutButNeverActedOn)
{
    File("SKIP.DAT");
    File("SKIP.DA");
    File("SUB/SKIP.DAT");
    ChildResult r = Walk("", true);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, (Lines{
                         "PROCESSING: \\",
                         "FILTER \\SKIP.DA SKIP.DA",
                         "ACTION \\ SKIP.DA 0",
                         "FILTER \\SKIP.DAT SKIP.DAT",
                         "<<< DIR >>>  \\SUB",
                         "PROCESSING: \\SUB",
                         "FILTER \\SUB\\SKIP.DAT SKIP.DAT",
                         "COUNT 1",
                     }));
}

// A program that names no file to exclude has every selected file acted on.
TEST_F(WalkTest, WithNoExcludedNameEveryFileIsActedOn)
{
    File("SKIP.DAT", 1);
    File("SUB/SKIP.DAT", 2);
    TestDesc.ExcludedName = nullptr;
    ChildResult r = Walk("", true);
    TestDesc.ExcludedName = "SKIP.DAT";
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, (Lines{
                         "PROCESSING: \\",
                         "FILTER \\SKIP.DAT SKIP.DAT",
                         "ACTION \\ SKIP.DAT 1",
                         "<<< DIR >>>  \\SUB",
                         "PROCESSING: \\SUB",
                         "FILTER \\SUB\\SKIP.DAT SKIP.DAT",
                         "ACTION \\SUB\\ SKIP.DAT 2",
                         "COUNT 2",
                     }));
}

TEST_F(WalkTest, ADirectoryThatVanishedIsReportedAndTheWalkGoesOn)
{
    File("A/X.TXT");
    File("B/Y.TXT");
    Dir("B/C");
    VanishOnAction = (Drive / "B").string();  // after both are queued, before B is visited
    ChildResult r = Walk("", true);
    VanishOnAction.clear();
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
    ChangeOnAction = [this, &changed] {
        if (changed)
            return;
        changed = true;
        usleep(100000);  // time for the helpers to read B and C
        fs::remove(Drive / "B/OLD.TXT");
        File("B/ADDED.TXT", 3);
        fs::rename(Drive / "C/Z.TXT", Drive / "C/Y.TXT");
    };
    ChildResult r = Walk("", true);
    ChangeOnAction = nullptr;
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
            TestDesc.FilterByName = byName;
            // nobody owns it, so that the owner's bits are the ones that count
            ASSERT_EQ(chown((Drive / "LOCKED").c_str(), 65534, 65534), geteuid() == 0 ? 0 : -1);
            fs::permissions(Drive / "LOCKED", mode);
            ChildResult global = Walk("", true, SubdirRule::GlobalOnly, 0x1000, true);
            ChildResult here = Walk("LOCKED", false, SubdirRule::GlobalOnly, 0x1000, true);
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
    TestDesc.FilterByName = false;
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
    TestDesc.FilterByName = true;
    ChildResult r = Walk("", true, SubdirRule::GlobalOnly, 0x1000, true);
    TestDesc.FilterByName = false;
    fs::permissions(Drive / "LOCKED", fs::perms::owner_all);
    EXPECT_EQ(r.Exit, 11);
    EXPECT_EQ(r.Out, (Lines{"PROCESSING: \\", "<<< DIR >>>  \\LOCKED", "PROCESSING: \\LOCKED",
                            "FILTER \\LOCKED\\X.TXT X.TXT",
                            "TEST: Passed over the rest of \\LOCKED, access denied!", "COUNT 0",
                            "TEST: Passed over 1 directories or files!", ""}));
}

// A drive with no entries at all (DOS: file not found at its first search) is no error.
TEST_F(WalkTest, AnEmptyDriveIsWalkedWithoutAReport)
{
    ChildResult r = Walk("", true);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, (Lines{"PROCESSING: \\", "COUNT 0"}));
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

// One paragraph of heap holds two nodes of 8 bytes (a 3-character path, its length and
// the link) exactly; the third directory ends the run right after its line.
TEST_F(WalkTest, AQueueNodeThatDoesNotFitEndsTheRunWithError4)
{
    Dir("AB");
    Dir("CD");
    Dir("EF");
    File("Z.TXT");
    ChildResult r = Walk("", true, SubdirRule::GlobalOnly, 1);
    EXPECT_EQ(r.Exit, 4);
    // The usage text: its first line and the seven lines of the shared switches.
    ASSERT_GE(r.Out.size(), 15u);
    EXPECT_EQ(Lines(r.Out.begin(), r.Out.begin() + 6), (Lines{
                                                           "PROCESSING: \\",
                                                           "<<< DIR >>>  \\AB",
                                                           "<<< DIR >>>  \\CD",
                                                           "<<< DIR >>>  \\EF",
                                                           "",
                                                           "USAGE:  TEST",
                                                       }));
    EXPECT_EQ(Lines(r.Out.begin() + 13, r.Out.begin() + 15),
              (Lines{"TEST: Out of memory!", ""}));
}

}  // namespace
