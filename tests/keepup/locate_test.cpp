/*
 * Builds small file trees in a temporary directory that serves as drive C: and checks which path
 * the program search returns for a name. Stage writes the entries and restarts the back-end, and
 * only then does a test ask Find, or FindProgram for the PATH variable. Entries are host paths
 * below Root, while results are DOS paths. The working directory and the environment belong to the
 * whole process, so the order of set-up and clean-up matters.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos.h"
#include "entry.h"
#include "host.h"
#include "locate.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const Str& s) { return std::string(s.Text, s.Len); }
// The view borrows the string's characters, so the string must outlive its use. The length must
// fit 8 bits: 256 characters would give length 0.
StrView View(const std::string& s) { return StrView{s.data(), uint8_t(s.size())}; }

// 3 + 6 * 9 + 5 + 5 = 67 characters, ending with a backslash.
const std::string DeepDir = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GHIJ\\KLMN\\";
// The same directories as DeepDir, below Root. DeepDir plus "XTRA" is 71 characters, so a cut to
// 67 drops just "XTRA" and leaves a directory that exists.
const std::string DeepHost = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GHIJ/KLMN/";

// A fresh drive C: per test with the working directory C:\WORK.
class Locate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so this must be a writable array.
        char pattern[] = "/tmp/keepup-locate-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Root = pattern;
        fs::create_directory(Root / "WORK");
        Start();
    }
    void TearDown() override
    {
        // Start left the process inside WORK, so it steps out before the tree is deleted.
        fs::current_path("/");
        fs::remove_all(Root);
    }

    // Restarts the back-end so that it sees the tree as staged now.
    void Start()
    {
        setenv("DOSDRIVE", Root.c_str(), 1);
        fs::current_path(Root / "WORK");
        char name[] = "keepup";
        char* argv[] = {name, nullptr};
        HostStart(1, argv, ProgramLoad);
    }

    // "A/B.EXE" makes a file (and its directories), "A/B.COM/" a directory.
    void Stage(const std::vector<std::string>& entries)
    {
        for (const std::string& e : entries) {
            fs::path p = Root / e;
            if (e.back() == '/') {
                fs::create_directories(p);
            } else {
                fs::create_directories(p.parent_path());
                // The temporary stream closes at the end of the statement, so the file is complete
                // before Start runs.
                std::ofstream(p) << "x";
            }
        }
        Start();
    }

    std::string Find(const std::string& name, const std::string& pathList)
    {
        return Text(FindProgramOn(View(name), View(pathList)));
    }

    fs::path Root;
};

struct LocateCase {
    const char* What;
    std::vector<std::string> Entries;
    std::string PathList;
    std::string Name;
    std::string Found;
};

// Directory order outranks extension order: with BIN/PKZIP.EXE and UTIL/PKZIP.COM, a list naming
// BIN first yields the EXE. An empty Found means no match.
const std::vector<LocateCase> LocateCases = {
    {"COM before EXE", {"WORK/PKZIP.EXE", "WORK/PKZIP.COM"}, "", "PKZIP",
     "C:\\WORK\\PKZIP.COM"},
    {"EXE before BAT", {"WORK/PKZIP.BAT", "WORK/PKZIP.EXE"}, "", "PKZIP",
     "C:\\WORK\\PKZIP.EXE"},
    {"BAT when alone", {"WORK/PKZIP.BAT"}, "", "PKZIP", "C:\\WORK\\PKZIP.BAT"},
    {"current directory before PATH", {"WORK/PKZIP.EXE", "UTIL/PKZIP.COM"},
     "C:\\UTIL;C:\\WORK", "PKZIP", "C:\\WORK\\PKZIP.EXE"},
    {"first PATH entry holding one wins", {"EMPTY/", "BIN/PKZIP.EXE", "UTIL/PKZIP.COM"},
     "C:\\NOWHERE;C:\\EMPTY;Q:\\BAD;C:\\BIN;C:\\UTIL", "PKZIP", "C:\\BIN\\PKZIP.EXE"},
    {"leading empty entry is the root", {"PKZIP.EXE", "UTIL/PKZIP.EXE"}, ";C:\\UTIL",
     "PKZIP", "\\PKZIP.EXE"},
    {"empty entry between two", {"PKZIP.EXE", "UTIL/PKZIP.EXE"}, "C:\\NOWHERE;;C:\\UTIL",
     "PKZIP", "\\PKZIP.EXE"},
    {"trailing ; adds no root entry", {"PKZIP.EXE"}, "C:\\UTIL;", "PKZIP", ""},
    {"entry keeps its case", {"UTIL/PKZIP.EXE"}, "c:\\util", "PKZIP", "c:\\util\\PKZIP.EXE"},
    {"entry with its backslash", {"UTIL/PKZIP.EXE"}, "C:\\UTIL\\", "PKZIP",
     "C:\\UTIL\\PKZIP.EXE"},
    {"entry cut to 67 characters", {DeepHost + "PKZIP.EXE"}, DeepDir + "XTRA", "PKZIP",
     DeepDir + "PKZIP.EXE"},
    {"a directory with the name counts", {"WORK/PKZIP.COM/", "UTIL/PKZIP.EXE"}, "C:\\UTIL",
     "PKZIP", "C:\\WORK\\PKZIP.COM"},
    {"extension given is ignored", {"WORK/PKZIP.EXE", "WORK/PKZIP.COM"}, "", "PKZIP.EXE",
     "C:\\WORK\\PKZIP.COM"},
    {"directory given replaces the current one", {"WORK/PKZIP.EXE", "TOOLS/PKZIP.EXE"},
     "", "C:\\TOOLS\\PKZIP", "C:\\TOOLS\\PKZIP.EXE"},
    {"directory given, then PATH", {"WORK/PKZIP.EXE", "UTIL/PKZIP.EXE"}, "C:\\UTIL",
     "C:\\TOOLS\\PKZIP", "C:\\UTIL\\PKZIP.EXE"},
    {"nowhere", {"WORK/PKUNZIP.EXE", "UTIL/ZIP.EXE"}, "C:\\UTIL", "PKZIP", ""},
};

TEST_F(Locate, SearchesDirectoryThenPathComBeforeExeBeforeBat)
{
    for (const LocateCase& c : LocateCases) {
        // WORK itself stays, because it is the process's current directory; the second loop only
        // empties it.
        for (const fs::directory_entry& e : fs::directory_iterator(Root))
            if (e.path().filename() != "WORK")
                fs::remove_all(e.path());
        for (const fs::directory_entry& e : fs::directory_iterator(Root / "WORK"))
            fs::remove_all(e.path());
        Stage(c.Entries);
        EXPECT_EQ(Find(c.Name, c.PathList), c.Found) << c.What;
    }
}

TEST_F(Locate, ReadOnlyFilesCount)
{
    Stage({"WORK/PKZIP.EXE"});
    fs::permissions(Root / "WORK/PKZIP.EXE", fs::perms::owner_write | fs::perms::group_write |
                                                 fs::perms::others_write,
                    fs::perm_options::remove);
    // Stage started the back-end while the file was still writable, so it starts again here.
    Start();
    EXPECT_EQ(Find("PKZIP", ""), "C:\\WORK\\PKZIP.EXE");
}

TEST_F(Locate, FindProgramSearchesThePathVariable)
{
    const char* saved = getenv("PATH");
    std::string hostPath = saved != nullptr ? saved : "";
    // Set before Stage, so that the restart there runs with it. The value is a host path, yet the
    // result is expected in DOS form.
    setenv("PATH", (Root / "BIN").c_str(), 1);
    Stage({"BIN/PKZIP.EXE"});
    // EXPECT rather than ASSERT, so that a mismatch still reaches the line that puts PATH back.
    EXPECT_EQ(Text(FindProgram(View(std::string("PKZIP")))), "C:\\BIN\\PKZIP.EXE");
    setenv("PATH", hostPath.c_str(), 1);
}

}  // namespace
