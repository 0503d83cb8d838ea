// Drive C: over a host directory: lookups by DOS name, no way out of the root, the
// current directory, PATH as DOS holds it, and the start-up check.
#include "service/posix/fixture.h"
#include "drive.h"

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
    EXPECT_EQ(DosErase(V("Y:\\A.TXT")), 15);
    DirEntry e;
    EXPECT_EQ(DosFindFirst(V("B:\\*.*"), AttrAny, e), 15);
    EXPECT_EQ(OpenStatus("c:\\A.TXT"), 0);
}

// Drive Z: shows the host filesystem for finding and running programs only.
TEST_F(DriveTest, ProgramDriveIsForSearchesOnly)
{
    Dir("drive");
    Dir("tools");
    File("tools/pkzip.exe");
    setenv("DOSDRIVE", Host("drive").c_str(), 1);
    Start("drive");
    std::string dir = DosPathOf(Host("tools"), Reach::Programs);
    ASSERT_EQ(dir.substr(0, 3), "Z:\\");
    DirEntry e;
    EXPECT_EQ(DosFindFirst(V((dir + "\\PKZIP.*").c_str()), AttrAny, e), 0);
    EXPECT_EQ(S(e.Name), "PKZIP.EXE");
    std::string file = dir + "\\PKZIP.EXE";
    DosHandle h;
    EXPECT_EQ(DosOpenReadWrite(V(file.c_str()), h), 5);
    EXPECT_EQ(DosCreate(V((dir + "\\NEW.TXT").c_str()), h), 5);
    EXPECT_EQ(DosErase(V(file.c_str())), 5);
    EXPECT_TRUE(std::filesystem::exists(Host("tools/pkzip.exe")));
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
    // /usr/bin lies off the drive, on the program drive; an empty entry is the working
    // directory, as on the host; a link to a directory on the drive shows where it
    // leads; the running program's own directory comes last.
    std::string shown = S(value);
    std::string expected = "C:\\USR\\BIN;Z:\\USR\\BIN;C:\\TOOLSD~1;C:\\WORK;C:\\;C:\\USR\\BIN;Z:\\";
    EXPECT_EQ(shown.substr(0, expected.size()), expected);
    EXPECT_EQ(shown.find(';', expected.size()), std::string::npos);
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

TEST_F(DriveTest, CommandTailJoinsArgumentsUpTo126)
{
    ShortStr<DosTailMax> tail;
    Start("", {"BACKUP", "/d=06/01/92", "\"-ex", "-r\""});
    DosGetCommandTail(tail);
    EXPECT_EQ(S(tail), "BACKUP /d=06/01/92 \"-ex -r\"");
    Start("", {});
    DosGetCommandTail(tail);
    EXPECT_EQ(tail.Len, 0);
    std::string word(61, 'w');  // 126 characters in all
    Start("", {word, "/L", word});
    DosGetCommandTail(tail);
    EXPECT_EQ(S(tail), word + " /L " + word);
}

// A program whose words that begin with "-" are another program's options gets them
// inside the first pair of double quotes, in the order typed; a line without a pair
// gets one at its end. Words already inside the pair, words with a quote in them and a
// line whose quote is never closed stay as typed.
TEST_F(DriveTest, DashWordsJoinTheQuotedParametersWhereTheProgramSaysSo)
{
    struct Case {
        std::vector<std::string> Words;
        const char* Joined;        // HostWords::Joined: the words as typed
        const char* DashesQuoted;
    };
    const Case cases[] = {
        {{"BACKUP", "/G", "-P", "-ex"}, "BACKUP /G -P -ex", "BACKUP /G \"-P -ex\""},
        {{"-P", "BACKUP"}, "-P BACKUP", "BACKUP \"-P\""},
        {{"BACKUP", "\"-ex\"", "-P"}, "BACKUP \"-ex\" -P", "BACKUP \"-ex -P\""},
        {{"-u", "B", "\"-ex", "-r\"", "/G", "-P"}, "-u B \"-ex -r\" /G -P", "B \"-u -ex -r -P\" /G"},
        {{"B", "\"\"", "-P"}, "B \"\" -P", "B \"-P\""},
        {{"B", "\"-ex\"", "\"X\"", "-P"}, "B \"-ex\" \"X\" -P", "B \"-ex -P\" \"X\""},
        {{"B", "-x\"", "/L"}, "B -x\" /L", "B -x\" /L"},
        {{"B", "-P", "\"-ex"}, "B -P \"-ex", "B -P \"-ex"},
        {{"-*.TXT", "/L"}, "-*.TXT /L", "/L \"-*.TXT\""},
    };
    ShortStr<DosTailMax> tail;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Joined);
        Start("", c.Words);
        DosGetCommandTail(tail);
        EXPECT_EQ(S(tail), c.Joined);
        Start("", c.Words, {8192, 0}, HostWords::DashesQuoted);
        DosGetCommandTail(tail);
        EXPECT_EQ(S(tail), c.DashesQuoted);
    }
    // The quotes added count toward the 126 characters: 125 as typed, 127 as handed on.
    std::vector<std::string> words = {std::string(121, 'w'), "-ex"};
    Start("", words);
    DosGetCommandTail(tail);
    EXPECT_EQ(tail.Len, 125);
    EXPECT_EXIT(Start("", words, {8192, 0}, HostWords::DashesQuoted), ::testing::ExitedWithCode(3),
                "126 characters");
}

// A longer line reaches no DOS program; cut, it would lose its last switches (a /L
// among them, turning a dry run into a real one).
TEST_F(DriveTest, ALineLongerThanTheCommandTailEndsTheStart)
{
    EXPECT_EXIT(Start("", {"*.GZ", std::string(125, 'w'), "/L"}), ::testing::ExitedWithCode(3),
                "126 characters");
    EXPECT_EXIT(Start("", {std::string(63, 'w'), std::string(63, 'w')}),
                ::testing::ExitedWithCode(3), "command line");
}

// DOS holds no current directory longer than 67 characters; cut, the path would name
// a sibling (...\GGGGGGGG\H for ...\GGGGGGGG\HH) and the run would act there.
TEST_F(DriveTest, AWorkingDirectoryTooDeepForDosEndsTheStart)
{
    std::string fits = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG";
    Dir(fits + "/H");
    Dir(fits + "/HH");
    ShortStr<DosDirMax> dir;
    Start(fits + "/H");  // C:\ and 64 characters
    DosGetCurrentDir(dir);
    EXPECT_EQ(S(dir), "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\H");
    EXPECT_EXIT(Start(fits + "/HH"), ::testing::ExitedWithCode(3), "too deep for DOS");
}

// PATH entries go whole or not at all: one too long for a DOS directory, or one that
// would not fit the 255 characters of the value, cut would name another directory.
TEST_F(DriveTest, PathEntriesThatDosCannotHoldAreDropped)
{
    std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/HH";
    Dir(deep);
    Dir("tools");
    std::string many;
    for (int i = 0; i < 40; ++i) {
        std::string d = "d" + std::to_string(1000 + i);  // C:\D10nn: 7 characters each
        Dir(d);
        many += ":" + Host(d);
    }
    Start();
    const char* saved = getenv("PATH");
    std::string keep = saved ? saved : "";
    setenv("PATH", (Host(deep) + ":" + Host("tools") + many).c_str(), 1);
    Str value;
    DosGetEnv(View("PATH"), value);
    setenv("PATH", keep.c_str(), 1);
    std::string list = S(value);
    EXPECT_EQ(list.rfind("C:\\TOOLS;C:\\D1000;", 0), 0u) << list;
    // The running program's directory stays last; the entries before it are whole
    // ";C:\D10nn" entries up to the one that would not fit in 255 characters.
    size_t own = list.rfind(';');
    ASSERT_NE(own, std::string::npos);
    EXPECT_EQ(list.substr(own - 9, 4), ";C:\\") << list;
    EXPECT_LE(list.size(), 255u) << list;
    EXPECT_GT(list.size() + 9, 255u) << "room for one more entry: " << list;
}

// An entry that brings the value to 255 characters, the running program's directory
// included, is kept; one character more and it is dropped, not the directory cut.
TEST_F(DriveTest, PathFillsTheValueToTheLastCharacter)
{
    const char* saved = getenv("PATH");
    std::string keep = saved ? saved : "";
    unsetenv("PATH");
    Start();
    Str value;
    DosGetEnv(View("PATH"), value);
    const std::string own = S(value);  // the running program's directory alone
    setenv("PATH", keep.c_str(), 1);
    ASSERT_FALSE(own.empty());
    size_t room = 255 - own.size() - 1;
    // ";C:\D10nn" entries, then one of the length that fills the room (4 to 12), and
    // one a character longer.
    std::string path, shown;
    size_t n = (room - 4) / 9;
    for (size_t i = 0; i < n; ++i) {
        std::string d = "d" + std::to_string(1000 + i);
        Dir(d);
        path += (i ? ":" : "") + Host(d);
        shown += (i ? ";C:\\D" : "C:\\D") + std::to_string(1000 + i);
    }
    std::string fillers[2];
    for (size_t extra : {0, 1}) {
        size_t len = room - shown.size() - 1 + extra - 3;  // after "C:\"
        fillers[extra] = len <= 8 ? std::string(len, 'f') : std::string(len - 5, 'f') + "/gggg";
        Dir(fillers[extra]);
    }
    Start();  // the drive as it now is
    for (size_t extra : {0, 1}) {
        std::string dos = "C:\\" + fillers[extra];
        for (char& c : dos)
            c = c == '/' ? '\\' : static_cast<char>(toupper(c));
        SCOPED_TRACE(dos);
        setenv("PATH", (path + ":" + Host(fillers[extra])).c_str(), 1);
        DosGetEnv(View("PATH"), value);
        std::string expected = extra ? shown + ";" + own : shown + ";" + dos + ";" + own;
        EXPECT_EQ(S(value), expected);
        if (!extra)
            EXPECT_EQ(expected.size(), 255u);
    }
    setenv("PATH", keep.c_str(), 1);
}

TEST_F(DriveTest, WorkingDirectoryOffTheDriveEndsTheStart)
{
    Dir("drive");
    setenv("DOSDRIVE", Host("drive").c_str(), 1);
    EXPECT_EXIT(Start(), ::testing::ExitedWithCode(3), "outside drive C:");
    setenv("DOSDRIVE", Host("nonexistent").c_str(), 1);
    EXPECT_EXIT(Start(), ::testing::ExitedWithCode(3), "DOSDRIVE");
}

// Unset or empty, DOSDRIVE leaves the working directory as the root: its parent and
// siblings are out of reach, also through "..", and the current directory is C:\.
TEST_F(DriveTest, WithoutDosDriveTheWorkingDirectoryIsTheRoot)
{
    Dir("work/sub");
    File("outside.txt");
    File("work/inside.txt");
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        if (value == nullptr)
            unsetenv("DOSDRIVE");
        else
            setenv("DOSDRIVE", value, 1);
        Start("work");
        ShortStr<DosDirMax> dir;
        DosGetCurrentDir(dir);
        EXPECT_EQ(S(dir), "C:\\") << (value ? "empty" : "unset");
        EXPECT_EQ(OpenStatus("\\INSIDE.TXT"), 0);
        EXPECT_EQ(OpenStatus("..\\OUTSIDE.TXT"), 2);
        EXPECT_EQ(OpenStatus("..\\WORK\\INSIDE.TXT"), 3);
        EXPECT_EQ(OpenStatus("SUB\\..\\..\\INSIDE.TXT"), 0);
    }
}

} // namespace
