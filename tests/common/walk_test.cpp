// The walker on real trees: each walk runs in a child process that the host back-end
// shows a temporary directory to as drive C:, with standard output in a pipe, since the
// walk writes through the console and an error ends the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console.h"
#include "host.h"
#include "parms.h"
#include "program.h"
#include "text.h"
#include "walk.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// Host directory removed by the file action, to make a queued directory vanish.
std::string VanishOnAction;

// The hooks report on the console so that their lines fall in order among the walker's.
// Files whose names begin with N are not selected.
bool RecordFilter(StrView path, const DirEntry& entry)
{
    Write("FILTER ");
    Write(path);
    Write(" ");
    WriteLn(View(entry.Name));
    return entry.Name.Text[0] != 'N';
}

void RecordAction(StrView dir, StrView name, const DirEntry& entry)
{
    Write("ACTION ");
    Write(dir);
    Write(" ");
    Write(name);
    Write(" ");
    WriteLn(View(LongStr(int32_t(entry.Size))));
    if (!VanishOnAction.empty())
        fs::remove_all(VanishOnAction);
}

const char* const TestUsage[] = {"USAGE:  TEST", nullptr};
const SettingLine NoSettings[] = {{nullptr, nullptr}};

ProgramDesc TestDesc = {
    "TEST", "$0", "TEST: ", TestUsage, "WALKTEST", "00:00", false, false, nullptr, nullptr,
    NoSettings, RecordFilter, RecordAction, "SKIP.DAT", SubdirRule::GlobalOnly, nullptr,
};

struct WalkResult {
    Lines Out;  // from the first "PROCESSING: " line on; the banner is left out
    int Exit;
};

Lines SplitLines(const std::string& text)
{
    Lines lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start) + "<no line end>");
    return lines;
}

class WalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/walk_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Drive = pattern;
    }
    void TearDown() override
    {
        fs::permissions(Drive, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Drive);
    }

    void Dir(const std::string& path) { fs::create_directories(Drive / path); }
    void File(const std::string& path, size_t size = 0)
    {
        fs::create_directories((Drive / path).parent_path());
        std::ofstream(Drive / path) << std::string(size, 'x');
    }

    // Walks the drive with the current directory at cwd (relative to the drive).
    WalkResult Walk(const std::string& cwd, bool global, SubdirRule rule = SubdirRule::GlobalOnly,
                    uint16_t heapParagraphs = 0x1000)
    {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            setenv("DOSDRIVE", Drive.c_str(), 1);
            if (chdir((Drive / cwd).c_str()) != 0)
                _exit(99);
            char name[] = "walk_test";
            char* argv[] = {name, nullptr};
            HostStart(1, argv, LoadRequest{8192, heapParagraphs});
            TestDesc.Subdirs = rule;
            RunStart(TestDesc);
            Settings.fGlobal = global;
            WalkDrive();
            Write("COUNT ");
            WriteLn(View(LongStr(FileCount)));
            EndRun(0);
        }
        close(out[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        close(out[0]);
        int status = 0;
        waitpid(child, &status, 0);

        WalkResult result{{}, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
        bool walking = false;
        for (const std::string& line : SplitLines(text)) {
            walking = walking || line.rfind("PROCESSING: ", 0) == 0;
            if (walking)
                result.Out.push_back(line);
        }
        return result;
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

    fs::path Drive;
};

TEST_F(WalkTest, GlobalModeVisitsTheDriveLevelByLevelFromTheRoot)
{
    ExampleTree();
    Dir("UTIL/DEEP");
    WalkResult r = Walk("UTIL/DEEP", true);  // the current directory plays no part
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
        WalkResult r = Walk(c.Cwd, false, c.Rule);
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
    WalkResult r = Walk("", true);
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

TEST_F(WalkTest, TheExcludedNameIsAskedAboutButNeverActedOn)
{
    File("SKIP.DAT");
    File("SKIP.DA");
    File("SUB/SKIP.DAT");
    WalkResult r = Walk("", true);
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

TEST_F(WalkTest, ADirectoryThatVanishedGivesOnlyItsProcessingLine)
{
    File("A/X.TXT");
    File("B/Y.TXT");
    Dir("B/C");
    VanishOnAction = (Drive / "B").string();  // after both are queued, before B is visited
    WalkResult r = Walk("", true);
    VanishOnAction.clear();
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, (Lines{
                         "PROCESSING: \\",
                         "<<< DIR >>>  \\A",
                         "<<< DIR >>>  \\B",
                         "PROCESSING: \\A",
                         "FILTER \\A\\X.TXT X.TXT",
                         "ACTION \\A\\ X.TXT 0",
                         "PROCESSING: \\B",
                         "COUNT 1",
                     }));
}

TEST_F(WalkTest, AnUnreadableDirectoryGivesOnlyItsProcessingLine)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not keep root out";
    File("LOCKED/X.TXT");
    fs::permissions(Drive / "LOCKED", fs::perms::none);
    WalkResult r = Walk("", true);
    fs::permissions(Drive / "LOCKED", fs::perms::owner_all);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, (Lines{"PROCESSING: \\", "<<< DIR >>>  \\LOCKED", "PROCESSING: \\LOCKED",
                            "COUNT 0"}));
}

// DOS searches patterns of at most 79 characters: \AB below eight levels of 8-character
// names gives exactly 79 with "\*.*" and is searched; \ABC is not, and its path is
// neither cut nor mistaken for \AB.
TEST_F(WalkTest, PathsTooLongForASearchAreReportedWholeAndNotSearched)
{
    std::string host, dos;
    for (int level = 0; level < 8; ++level) {
        host += "DDDDDDDD/";
        dos += "\\DDDDDDDD";
    }
    File(host + "AB/IN.TXT");
    File(host + "ABC/OUT.TXT");
    WalkResult r = Walk("", true);
    EXPECT_EQ(r.Exit, 0);
    const Lines tail = {
        "<<< DIR >>>  " + dos + "\\AB",
        "<<< DIR >>>  " + dos + "\\ABC",
        "PROCESSING: " + dos + "\\AB",
        "FILTER " + dos + "\\AB\\IN.TXT IN.TXT",
        "ACTION " + dos + "\\AB\\ IN.TXT 0",
        "PROCESSING: " + dos + "\\ABC",
        "COUNT 1",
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
    WalkResult r = Walk("", true, SubdirRule::GlobalOnly, 1);
    EXPECT_EQ(r.Exit, 4);
    ASSERT_GE(r.Out.size(), 8u);
    EXPECT_EQ(Lines(r.Out.begin(), r.Out.begin() + 8), (Lines{
                                                           "PROCESSING: \\",
                                                           "<<< DIR >>>  \\AB",
                                                           "<<< DIR >>>  \\CD",
                                                           "<<< DIR >>>  \\EF",
                                                           "",
                                                           "USAGE:  TEST",
                                                           "TEST: Out of memory!",
                                                           "",
                                                       }));
}

}  // namespace
