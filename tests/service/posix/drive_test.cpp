// Drive C: over a host directory: lookups by DOS name, no way out of the root, the
// current directory, PATH as DOS holds it, and the start-up check.
#include "service/posix/fixture.h"

#include <algorithm>

namespace {

using DriveTest = HostDrive;

uint16_t OpenStatus(const std::string& path)
{
    DosHandle h = 0;
    uint16_t status = DosOpenReadWrite(V(path), h);
    if (status == 0)
        DosClose(h);
    return status;
}

TEST_F(DriveTest, NamesReachTheirHostFilesInAnyCase)
{
    File("readme.txt");
    File("LongFileName.txt");
    File("Twin.txt");
    File("twin.TXT");
    Dir("Sub Dir/deeper");
    File("Sub Dir/deeper/inner.dat");
    Start();
    const char* paths[] = {"README.TXT", "readme.txt", "C:ReadMe.Txt", "\\README.TXT",
                           "C:\\LONGFI~1.TXT", "longfi~1.txt", "TWIN~1.TXT", "twin~2.txt",
                           "C:\\SUBDIR~1\\DEEPER\\INNER.DAT", "/subdir~1//deeper/inner.dat",
                           "SUBDIR~1\\.\\DEEPER\\..\\DEEPER\\INNER.DAT"};
    for (const char* p : paths)
        EXPECT_EQ(OpenStatus(p), 0) << p;
    // Only DOS names name files: the long host name and the twins' shared form do not.
    EXPECT_EQ(OpenStatus("TWIN.TXT"), 2);
    EXPECT_EQ(OpenStatus("NOSUCH.TXT"), 2);
    EXPECT_EQ(OpenStatus("NODIR\\README.TXT"), 3);
    EXPECT_EQ(OpenStatus("README.TXT\\X"), 3);
}

TEST_F(DriveTest, NoPathLeavesTheRoot)
{
    Dir("work");
    File("top.txt");
    std::filesystem::create_directory_symlink("/etc", Host("work/etc"));
    Start("work");
    // The drive's root lies below /tmp, which holds the drive itself and more.
    std::string outside = std::filesystem::path(Root).filename().string();
    const char* paths[] = {"..\\..\\..\\TOP.TXT", "C:..\\..\\TOP.TXT", "\\..\\TOP.TXT",
                           "/../../TOP.TXT", "..\\\\..//..\\TOP.TXT", "C:\\..\\..\\TOP.TXT"};
    for (const char* p : paths)
        EXPECT_EQ(OpenStatus(p), 0) << p;
    EXPECT_NE(OpenStatus("..\\..\\" + outside + "\\TOP.TXT"), 0);
    EXPECT_EQ(OpenStatus("ETC\\PASSWD"), 3);  // a link is not entered
    EXPECT_EQ(OpenStatus("ETC"), 5);          // nor opened
    EXPECT_EQ(Names("..\\..\\*.*"), (std::vector<std::string>{"TOP.TXT", "WORK"}));
}

TEST_F(DriveTest, OtherDrivesAreInvalid)
{
    File("a.txt");
    Start();
    DosHandle h;
    EXPECT_EQ(DosOpenReadWrite(V("D:\\A.TXT"), h), 15);
    EXPECT_EQ(DosCreate(V("a:A.TXT"), h), 15);
    EXPECT_EQ(DosErase(V("Z:\\A.TXT")), 15);
    DirEntry e;
    EXPECT_EQ(DosFindFirst(V("B:\\*.*"), AttrAny, e), 15);
    EXPECT_EQ(OpenStatus("c:\\A.TXT"), 0);
}

TEST_F(DriveTest, CurrentDirectoryUsesDosNames)
{
    Dir("Projects/long directory");
    ShortStr<DosDirMax> dir;
    Start();
    DosGetCurrentDir(dir);
    EXPECT_EQ(S(dir), "C:\\");
    Start("Projects/long directory");
    DosGetCurrentDir(dir);
    EXPECT_EQ(S(dir), "C:\\PROJECTS\\LONGDI~1");
    // Relative paths start there.
    File("Projects/long directory/here.txt");
    EXPECT_EQ(OpenStatus("HERE.TXT"), 0);
    EXPECT_EQ(OpenStatus("..\\LONGDI~1\\HERE.TXT"), 0);
}

TEST_F(DriveTest, PathListsDriveEntriesByDosNames)
{
    Dir("usr/bin");
    Dir("Tools Dir");
    Dir("work");
    std::filesystem::create_directory_symlink(Host("usr/bin"), Host("bin"));
    Start("work");
    std::string path = Host("usr/bin") + ":/usr/bin:" + Host("Tools Dir") + "::..:" + Host("bin")
                       + ":" + Host("missing");
    const char* saved = getenv("PATH");
    std::string keep = saved ? saved : "";
    setenv("PATH", path.c_str(), 1);
    Str value;
    DosGetEnv(View("path"), value);
    setenv("PATH", keep.c_str(), 1);
    // /usr/bin lies off the drive; an empty entry is the working directory, as on the
    // host; a link to a directory on the drive shows where it leads.
    EXPECT_EQ(S(value), "C:\\USR\\BIN;C:\\TOOLSD~1;C:\\WORK;C:\\;C:\\USR\\BIN");
}

TEST_F(DriveTest, EnvironmentNamesAreUpperCased)
{
    setenv("KEEPUP", "global", 1);
    setenv("keepup", "other", 1);
    Str value;
    DosGetEnv(View("keepup"), value);
    EXPECT_EQ(S(value), "global");
    DosGetEnv(View("NOT_SET_ANYWHERE"), value);
    EXPECT_EQ(value.Len, 0);
    std::string longValue(300, 'v');
    setenv("LONGVALUE", longValue.c_str(), 1);
    DosGetEnv(View("LongValue"), value);
    EXPECT_EQ(S(value), longValue.substr(0, 255));
    unsetenv("KEEPUP");
    unsetenv("keepup");
    unsetenv("LONGVALUE");
}

TEST_F(DriveTest, CommandTailJoinsArgumentsAndKeeps126)
{
    ShortStr<DosTailMax> tail;
    Start("", {"BACKUP", "/d=06/01/92", "\"-ex", "-r\""});
    DosGetCommandTail(tail);
    EXPECT_EQ(S(tail), "BACKUP /d=06/01/92 \"-ex -r\"");
    Start("", {});
    DosGetCommandTail(tail);
    EXPECT_EQ(tail.Len, 0);
    std::string word(100, 'w');
    Start("", {word, word});
    DosGetCommandTail(tail);
    EXPECT_EQ(S(tail), (word + " " + word).substr(0, 126));
}

TEST_F(DriveTest, WorkingDirectoryOffTheDriveEndsTheStart)
{
    Dir("drive");
    setenv("DOSDRIVE", Host("drive").c_str(), 1);
    EXPECT_EXIT(Start(), ::testing::ExitedWithCode(3), "outside drive C:");
    setenv("DOSDRIVE", Host("nonexistent").c_str(), 1);
    EXPECT_EXIT(Start(), ::testing::ExitedWithCode(3), "DOSDRIVE");
}

TEST_F(DriveTest, WithoutDosDriveTheMountPointIsTheRoot)
{
    unsetenv("DOSDRIVE");
    Start();
    // /tmp's filesystem holds the drive; its root is where the device changes.
    struct stat tmp, up;
    std::string mount = Root;
    ASSERT_EQ(stat(mount.c_str(), &tmp), 0);
    while (mount != "/") {
        std::string parent = std::filesystem::path(mount).parent_path().string();
        if (stat(parent.c_str(), &up) != 0 || up.st_dev != tmp.st_dev)
            break;
        mount = parent;
    }
    // The current directory's DOS path has one component per host directory below it.
    size_t depth = 0;
    for (auto& part : std::filesystem::relative(Root, mount))
        depth += part != ".";
    ShortStr<DosDirMax> dir;
    DosGetCurrentDir(dir);
    std::string dos = S(dir);
    EXPECT_EQ(dos.substr(0, 3), "C:\\");
    EXPECT_EQ(static_cast<size_t>(std::count(dos.begin(), dos.end(), '\\')), depth == 0 ? 1 : depth);
}

} // namespace
