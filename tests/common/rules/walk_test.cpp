// The walker's own rules over the in-memory DOS layer: the order of the walk, the
// subdirectory rules, the excluded name, what counts, an empty drive and a full queue.
// What only a host tree shows is tested over the host back-end (../walk_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fake_dos.h"
#include "lines.h"
#include "run.h"
#include "walk.h"
#include "walk_record.h"

namespace {

// A walk's lines after the banner and its exit code.
struct FakeWalk {
    int Exit;
    Lines Out;
};

class Walk : public testing::Test {
protected:
    // A file of size bytes; its directories are made as needed.
    void File(const std::string& path, uint32_t size = 0)
    {
        Place(path, AttrArchive, size);
    }
    void Dir(const std::string& path) { Place(path, AttrDirectory, 0); }

    // Walks the drive with the current directory at cwd: the walk's lines, then the
    // count of acted-on files, then the end's report of what was passed over (and its
    // exit code).
    FakeWalk Run(const std::string& cwd, bool global, SubdirRule rule = SubdirRule::GlobalOnly,
                 uint16_t heapParagraphs = 0x1000)
    {
        RecordingWalk.Subdirs = rule;
        setup.CurrentDir = "C:\\" + DosPath(cwd).substr(1);
        FakeResult r = FakeRunBody(setup, LoadRequest{8192, heapParagraphs}, [global] {
            RunStart(RecordingWalk);
            ThisRun.Settings.WholeDrive = global;
            WalkDrive();
            Write("COUNT ");
            WriteLn(View(LongStr(ThisRun.FileCount)));
            EndRun(ReportPassedOver());
        });
        RecordingWalk.Subdirs = SubdirRule::GlobalOnly;
        constexpr size_t BannerLines = 4;
        Lines out = SplitLines(r.Stdout);
        out.erase(out.begin(), out.begin() + long(std::min(BannerLines, out.size())));
        return {r.Exit, out};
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

private:
    static std::string DosPath(const std::string& path)
    {
        std::string dos = "\\" + path;
        for (char& c : dos)
            if (c == '/')
                c = '\\';
        return dos.size() > 1 && dos.back() == '\\' ? dos.substr(0, dos.size() - 1) : dos;
    }

    void Place(const std::string& path, uint8_t attr, uint32_t size)
    {
        std::string dos = DosPath(path);
        for (size_t cut = dos.find('\\', 1); cut != std::string::npos; cut = dos.find('\\', cut + 1))
            Make(dos.substr(0, cut), AttrDirectory, 0);
        Make(dos, attr, size);
    }

    void Make(const std::string& dos, uint8_t attr, uint32_t size)
    {
        for (const FakeEntry& e : setup.Tree)
            if (e.Path == dos)
                return;
        setup.Tree.push_back({dos, attr, 0, size, 0});
    }

    FakeSetup setup;
};

TEST_F(Walk, GlobalModeVisitsTheDriveLevelByLevelFromTheRoot)
{
    ExampleTree();
    Dir("UTIL/DEEP");
    FakeWalk r = Run("UTIL/DEEP", true);  // the current directory plays no part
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

TEST_F(Walk, WithoutGlobalModeOnlyTheCurrentDirectoryIsVisited)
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
        FakeWalk r = Run(c.Cwd, false, c.Rule);
        EXPECT_EQ(r.Exit, 0) << "in " << c.Cwd;
        EXPECT_EQ(r.Out, c.Expected) << "in " << c.Cwd;
    }
}

TEST_F(Walk, OnlyTheFilesTheActionCountsAreCounted)
{
    File("A.TXT");
    File("U1.TXT");
    File("SUB/U2.TXT");
    File("SUB/Z.TXT");
    FakeWalk r = Run("", true);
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

TEST_F(Walk, TheExcludedNameIsAskedAboutButNeverActedOn)
{
    File("SKIP.DAT");
    File("SKIP.DA");
    File("SUB/SKIP.DAT");
    FakeWalk r = Run("", true);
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
TEST_F(Walk, WithNoExcludedNameEveryFileIsActedOn)
{
    File("SKIP.DAT", 1);
    File("SUB/SKIP.DAT", 2);
    RecordingWalk.ExcludedName = nullptr;
    FakeWalk r = Run("", true);
    RecordingWalk.ExcludedName = "SKIP.DAT";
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

// A drive with no entries at all (DOS: file not found at its first search) is no error.
TEST_F(Walk, AnEmptyDriveIsWalkedWithoutAReport)
{
    FakeWalk r = Run("", true);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, (Lines{"PROCESSING: \\", "COUNT 0"}));
}

// One paragraph of heap holds two nodes of 8 bytes (a 3-character path, its length and
// the link) exactly; the third directory ends the run right after its line.
TEST_F(Walk, AQueueNodeThatDoesNotFitEndsTheRunWithError4)
{
    Dir("AB");
    Dir("CD");
    Dir("EF");
    File("Z.TXT");
    FakeWalk r = Run("", true, SubdirRule::GlobalOnly, 1);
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
