// The archiver's command line and the names files are stored under.
#include <gtest/gtest.h>

#include <algorithm>

#include "service/posix/fixture.h"
#include "options.h"
#include "select.h"

namespace {

struct OptionCase {
    const char* Name;
    std::vector<std::string> Words;
    bool Ok;
    Action Act;
    bool Move;
    int Level;
    PathMode Paths;
    bool Recurse;
    std::string ZipFile;
    size_t Lists, Files;
};

const OptionCase OptionCases[] = {
    {"add by default, .ZIP added", {"BACKUP", "@KEEPUP.DAT"}, true, Action::Add, false, 6, PathMode::None, false, "BACKUP.ZIP", 1, 0},
    {"an extension stays", {"12221030.26Z", "@KEEPUP.DAT"}, true, Action::Add, false, 6, PathMode::None, false, "12221030.26Z", 1, 0},
    {"letters combined, options after the names", {"B", "@L", "-exP"}, true, Action::Add, false, 9, PathMode::Given, false, "B.ZIP", 1, 0},
    {"slash as lead, store", {"/e0", "B.ZIP", "A.TXT", "/r"}, true, Action::Add, false, 0, PathMode::None, true, "B.ZIP", 0, 1},
    {"move and update", {"-mu", "B", "*.*"}, true, Action::Update, true, 6, PathMode::None, false, "B.ZIP", 0, 1},
    {"move and freshen, fast, recursed paths", {"-mf", "-ef", "-p", "B"}, true, Action::Freshen, true, 3, PathMode::Recursed, false, "B.ZIP", 0, 0},
    {"super-fast", {"-es", "B"}, true, Action::Add, false, 1, PathMode::None, false, "B.ZIP", 0, 0},
    {"-e alone is maximal", {"-e", "B"}, true, Action::Add, false, 9, PathMode::None, false, "B.ZIP", 0, 0},
    {"delete", {"-d", "C:\\A\\B", "X.TXT"}, true, Action::Delete, false, 6, PathMode::None, false, "C:\\A\\B.ZIP", 0, 1},
    {"a dot in a directory is no extension", {"C:\\A.B\\ARCH", "X"}, true, Action::Add, false, 6, PathMode::None, false, "C:\\A.B\\ARCH.ZIP", 0, 1},
    {"list", {"-v", "B"}, true, Action::List, false, 6, PathMode::None, false, "B.ZIP", 0, 0},
    {"unknown letter", {"-q", "B"}, false, Action::Add, false, 6, PathMode::None, false, "", 0, 0},
    {"two actions", {"-u", "-d", "B"}, false, Action::Add, false, 6, PathMode::None, false, "", 0, 0},
    {"move with delete", {"-md", "B"}, false, Action::Add, false, 6, PathMode::None, false, "", 0, 0},
    {"no archive", {"-ex"}, false, Action::Add, false, 6, PathMode::None, false, "", 0, 0},
    {"a bad date", {"-t13012", "B"}, false, Action::Add, false, 6, PathMode::None, false, "", 0, 0},
    {"a date of 7 digits", {"-t0101950", "B"}, false, Action::Add, false, 6, PathMode::None, false, "", 0, 0},
    {"a date not in its month", {"-t022993", "B"}, false, Action::Add, false, 6, PathMode::None, false, "", 0, 0},
    {"@ alone", {"B", "@"}, false, Action::Add, false, 6, PathMode::None, false, "", 0, 0},
    {"-x without a name", {"-x", "B"}, false, Action::Add, false, 6, PathMode::None, false, "", 0, 0},
    {"-x@ without a list", {"B", "-x@"}, false, Action::Add, false, 6, PathMode::None, false, "", 0, 0},
    {"-w without H or S", {"-wr", "B"}, false, Action::Add, false, 6, PathMode::None, false, "", 0, 0},
    // Host names: a word with a second "/" is a path, not options; "--" ends the options;
    // a host archive name keeps its case and gets zip's ".zip".
    {"an absolute host path", {"L2", "/home/me/script.sh", "/r"}, true, Action::Add, false, 6, PathMode::None, true, "L2.ZIP", 0, 1},
    {"an archive in the host's root", {"-v", "//backup.zip"}, true, Action::List, false, 6, PathMode::None, false, "//backup.zip", 0, 0},
    {"names after --", {"B", "--", "-x.txt", "/e0"}, true, Action::Add, false, 6, PathMode::None, false, "B.ZIP", 0, 2},
    {"a host archive name", {"backup-2026-12-25", "f"}, true, Action::Add, false, 6, PathMode::None, false, "backup-2026-12-25.zip", 0, 1},
    {"blanks and an extension kept", {"my backup.2026", "f"}, true, Action::Add, false, 6, PathMode::None, false, "my backup.2026", 0, 1},
    {"a mixed-case archive path", {"-d", "/tmp/Old/Archive", "f"}, true, Action::Delete, false, 6, PathMode::None, false, "/tmp/Old/Archive.zip", 0, 1},
};

TEST(PkzipOptions, Table)
{
    for (const OptionCase& c : OptionCases) {
        SCOPED_TRACE(c.Name);
        ParseResult r = ParseOptions(c.Words);
        ASSERT_EQ(r.Ok, c.Ok) << r.Error;
        if (!c.Ok) {
            EXPECT_FALSE(r.Error.empty());
            continue;
        }
        EXPECT_EQ(r.Opts.Act, c.Act);
        EXPECT_EQ(r.Opts.Move, c.Move);
        EXPECT_EQ(r.Opts.Level, c.Level);
        EXPECT_EQ(r.Opts.Paths, c.Paths);
        EXPECT_EQ(r.Opts.Recurse, c.Recurse);
        EXPECT_EQ(r.Opts.ZipFile, c.ZipFile);
        EXPECT_EQ(r.Opts.Lists.size(), c.Lists);
        EXPECT_EQ(r.Opts.Files.size(), c.Files);
    }
}

TEST(PkzipOptions, HelpWhereverAskedFor)
{
    const std::vector<std::string> asked[] = {{"--help"}, {"-h"}, {"/?"}, {"-?"}, {"-ex", "B", "/h"}};
    for (const std::vector<std::string>& words : asked) {
        SCOPED_TRACE(words.back());
        ParseResult r = ParseOptions(words);
        EXPECT_TRUE(r.Ok) << r.Error;
        EXPECT_TRUE(r.Opts.Help);
    }
    EXPECT_FALSE(ParseOptions({"-ex", "B"}).Opts.Help);
}

TEST(PkzipOptions, DatesPasswordsAndOwnOptions)
{
    ParseResult r = ParseOptions({"-t060192", "-T", "-sSecret", "-k8o", "B"});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Opts.After.Word, (12u << 9) | (6u << 5) | 1u);  // 1 June 1992
    EXPECT_TRUE(r.Opts.Before.Today);
    EXPECT_EQ(r.Opts.Password, "Secret") << "the rest of the word is the password";
    EXPECT_TRUE(r.Opts.Encrypt);
    r = ParseOptions({"-k8o", "B"});
    EXPECT_TRUE(r.Opts.KeepDate && r.Opts.DosNames && r.Opts.DateFromNewest);
    r = ParseOptions({"-t010105", "B"});
    EXPECT_EQ(r.Opts.After.Word, (25u << 9) | (1u << 5) | 1u) << "years below 80 are 20xx";
    r = ParseOptions({"-t010180", "B"});
    EXPECT_EQ(r.Opts.After.Word, (0u << 9) | (1u << 5) | 1u) << "80 is 1980";
}

// -x takes the rest of its word, -w the letters H and S after it; -z and --version
// stand alone.
TEST(PkzipOptions, ExclusionsHiddenSystemCommentAndVersion)
{
    struct Case {
        std::vector<std::string> Words;
        std::vector<std::string> Excludes, ExcludeLists;
        bool Hidden, System, Comment, Version, Recurse;
    };
    const Case cases[] = {
        {{"-x*.BAK", "B", "/xsub\\*.*", "-x@SKIP.LST"}, {"*.BAK", "sub\\*.*"}, {"SKIP.LST"}, false, false, false, false, false},
        {{"-rx-r", "B"}, {"-r"}, {}, false, false, false, false, true},
        {{"-wHS", "B"}, {}, {}, true, true, false, false, false},
        {{"-whr", "B"}, {}, {}, true, false, false, false, true},
        {{"-wSz", "B"}, {}, {}, false, true, true, false, false},
        {{"--version"}, {}, {}, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Words.front());
        ParseResult r = ParseOptions(c.Words);
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Opts.Excludes, c.Excludes);
        EXPECT_EQ(r.Opts.ExcludeLists, c.ExcludeLists);
        EXPECT_EQ(r.Opts.Hidden, c.Hidden);
        EXPECT_EQ(r.Opts.System, c.System);
        EXPECT_EQ(r.Opts.Comment, c.Comment);
        EXPECT_EQ(r.Opts.Version, c.Version);
        EXPECT_EQ(r.Opts.Recurse, c.Recurse);
    }
}

// Which paths an exclusion takes: a name without a separator the last part, one with
// a separator the whole path.
TEST(PkzipExclude, Table)
{
    struct Case {
        const char* Name;
        const char* Path;
        bool Excluded;
    };
    const Case cases[] = {
        {"*.bak", "old.BAK", true},
        {"*.BAK", "deep/er/old.bak", true},
        {"*.BAK", "old.bak.txt", false},
        {"README", "docs/readme", true},
        {"README", "docs/readme.txt", false},
        {"READ*.*", "docs/README", true},
        {"*.*", "Makefile", true},
        {"?.c", "src/a.c", true},
        {"?.c", "src/ab.c", false},
        {"src/*", "src/lib/l.c", true},
        {"src\\*.c", "src/lib/l.c", true},
        {"src/*.c", "lib/src/a.c", false},
        {"build", "build/out.o", false},
        {"*/tmp/*", "a/tmp/b", true},
        {"*/tmp/*", "tmp/b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Path);
        EXPECT_EQ(Excluded({c.Name}, c.Path), c.Excluded);
    }
    EXPECT_FALSE(Excluded({}, "a.txt"));
    EXPECT_TRUE(Excluded({"*.o", "*.txt"}, "a.txt"));
}

TEST(PkzipListFile, LinesCommentsAndLineEnds)
{
    EXPECT_EQ(ListLines("C:\\A.TXT\r\n  B.TXT  ; note\n;only a comment\r\n\r\nC:\\D\\*.*"),
              (std::vector<std::string>{"C:\\A.TXT", "B.TXT", "C:\\D\\*.*"}));
}

TEST(PkzipOptions, NamesFromStandardInput)
{
    EXPECT_TRUE(ParseOptions({"-@", "B"}).Opts.NamesFromInput);
    EXPECT_TRUE(ParseOptions({"B", "/@"}).Opts.NamesFromInput);
    EXPECT_FALSE(ParseOptions({"B", "--", "-@"}).Opts.NamesFromInput) << "after --, -@ is a file";
}

// The stored name of a file named by its host path, as zip stores it (-P) or its base name.
TEST(PkzipHostNames, StoredAsZipStoresThem)
{
    const struct {
        const char* Typed;
        PathMode Mode;
        const char* Stored;
    } cases[] = {
        {"my file.txt", PathMode::None, "my file.txt"},
        {"./src/lib/l.c", PathMode::None, "l.c"},
        {"./src/lib/l.c", PathMode::Recursed, "l.c"},
        {"./src/lib/l.c", PathMode::Given, "src/lib/l.c"},
        {"/home/me/script.sh", PathMode::Given, "home/me/script.sh"},
        {"//vmlinuz", PathMode::Given, "vmlinuz"},
        {"src//./a.c", PathMode::Given, "src/a.c"},
        {"src/../../up/a.c", PathMode::Given, "up/a.c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        EXPECT_EQ(HostStoredName(c.Typed, c.Mode), c.Stored);
    }
}

// The names -d takes: wildcards over the whole stored path, as zip -d matches them;
// letters in either case, as PKZIP matches them.
TEST(PkzipDelete, NamesAndWildcardsMatchEntries)
{
    const struct {
        const char* Pattern;
        const char* Entry;
        bool Matches;
    } cases[] = {
        {"*.c", "src/a.c", true},
        {"*.c", "src/lib/l.c", true},
        {"*.C", "m.c", true},
        {"*.c", "src/a.h", false},
        {"*.c", "src/a.cc", false},
        {"src/*", "src/lib/l.c", true},
        {"SRC\\LIB\\*.*", "src/lib/l.c", true},
        {"src/*/l.c", "src/l.c", false},
        {"?.c", "a.c", true},
        {"?.c", "src/a.c", false},
        {"a*b*c", "a-b/x-c", true},
        {"a*b*c", "a-b/x-cd", false},
        {"*", "README", true},
        {"*.*", "README", true},
        {"*.*", "src/lib/l.c", true},
        {"READ*.*", "docs/README", false},
        {"*READ*.*", "docs/README", true},
        {"l.c", "src/lib/l.c", true},
        {"L.C", "src/lib/l.c", true},
        {"lib/l.c", "src/lib/l.c", false},
        {"src/lib/l.c", "src/lib/l.c", true},
        {"a.c", "a.cc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Pattern) + " " + c.Entry);
        EXPECT_EQ(MatchesEntry(c.Pattern, c.Entry), c.Matches);
    }
}

// Names as stored: C:\WORK\SUB\FILE.TXT on a drive whose host names differ from the
// DOS names (aliases), with each path mode and with the 8.3 names.
class StoredNames : public HostDrive {};

struct NameCase {
    const char* Pattern;   // as typed, in C:\WORK
    PathMode Mode;
    bool Recurse;
    bool DosNames;
    const char* Stored;
};

TEST_F(StoredNames, Table)
{
    Dir("work/Sub Folder");
    File("work/Sub Folder/file.txt");
    File("work/Sub Folder/Long Name.text");
    Start("work");
    const NameCase cases[] = {
        {"C:\\WORK\\SUBFOL~1\\FILE.TXT", PathMode::None, false, false, "file.txt"},
        {"C:\\WORK\\SUBFOL~1\\FILE.TXT", PathMode::Given, false, false, "work/Sub Folder/file.txt"},
        {"\\WORK\\SUBFOL~1\\LONGNA~1.TEX", PathMode::Given, false, false, "work/Sub Folder/Long Name.text"},
        {"SUBFOL~1\\FILE.TXT", PathMode::Given, false, false, "Sub Folder/file.txt"},
        {"SUBFOL~1\\FILE.TXT", PathMode::Recursed, false, false, "file.txt"},
        {"C:\\WORK\\SUBFOL~1\\FILE.TXT", PathMode::Given, false, true, "WORK/SUBFOL~1/FILE.TXT"},
        {"C:\\WORK\\SUBFOL~1\\LONGNA~1.TEX", PathMode::None, false, true, "LONGNA~1.TEX"},
        {"*.*", PathMode::Recursed, true, false, "Sub Folder/file.txt"},
        {"*.*", PathMode::Given, true, true, "SUBFOL~1/FILE.TXT"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.Pattern);
        Options o;
        o.Paths = c.Mode;
        o.Recurse = c.Recurse;
        o.DosNames = c.DosNames;
        Selection s = SelectFiles({c.Pattern}, o, 0, {});
        ASSERT_FALSE(s.Files.empty());
        EXPECT_EQ(s.Files.front().Stored, c.Stored);
    }
}

// -x leaves files out by their path below the current directory; a search takes hidden
// files and directories (host dot-files) only with -wH.
TEST_F(StoredNames, ExclusionsAndHiddenFiles)
{
    Dir("work/sub");
    Dir("work/.cache");
    File("work/keep.txt");
    File("work/old.bak");
    File("work/.profile");
    File("work/sub/keep.txt");
    File("work/sub/skip.txt");
    File("work/.cache/data.txt");
    Start("work");
    struct Case {
        const char* What;
        std::vector<std::string> Excludes;
        bool Hidden;
        std::vector<std::string> Stored;
    };
    const Case cases[] = {
        {"every plain file", {}, false, {"keep.txt", "old.bak", "sub/keep.txt", "sub/skip.txt"}},
        {"hidden ones too", {}, true,
         {".cache/data.txt", ".profile", "keep.txt", "old.bak", "sub/keep.txt", "sub/skip.txt"}},
        {"left out", {"*.BAK", "SUB\\SKIP.TXT", ".*"}, true, {".cache/data.txt", "keep.txt", "sub/keep.txt"}},
        {"a directory's files", {".cache/*", "sub/*"}, true, {".profile", "keep.txt", "old.bak"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Options o;
        o.Paths = PathMode::Recursed;
        o.Recurse = true;
        o.Hidden = c.Hidden;
        o.Excludes = c.Excludes;
        Selection s = SelectFiles({"*.*"}, o, 0, {});
        std::vector<std::string> stored;
        for (const SourceFile& f : s.Files)
            stored.push_back(f.Stored);
        std::sort(stored.begin(), stored.end());
        EXPECT_EQ(stored, c.Stored);
    }
}

// A name that reaches a host entry as written is that entry, before the drive view:
// blanks, non-ASCII letters and names DOS would take for one are each their own file;
// DOS paths and aliases still reach theirs.
TEST_F(StoredNames, HostNamesBeforeDosNames)
{
    Dir("work/src");
    File("work/my file.txt", "1");
    File("work/Foo.txt", "2");
    File("work/foo.TXT", "3");
    File("work/\xe6\x97\xa5\xe6\x9c\xac.txt", "4");
    File("work/src/a.c", "5");
    File("work/a;b.txt", "6");
    File("work/Long Name.text", "7");
    Start("work");
    const struct {
        std::vector<std::string> Names;
        PathMode Mode;
        std::vector<std::string> Stored;
        size_t Problems;
    } cases[] = {
        {{"my file.txt", "Foo.txt", "foo.TXT", "\xe6\x97\xa5\xe6\x9c\xac.txt", "./src/a.c"}, PathMode::None,
         {"my file.txt", "Foo.txt", "foo.TXT", "\xe6\x97\xa5\xe6\x9c\xac.txt", "a.c"}, 0},
        {{Host("work/src/a.c"), "./my file.txt"}, PathMode::Given, {Host("work/src/a.c").substr(1), "my file.txt"}, 0},
        {{"C:\\WORK\\LONGNA~1.TEX", "\\WORK\\SRC\\A.C", "missing.txt"}, PathMode::Given,
         {"work/Long Name.text", "work/src/a.c"}, 1},
        {ListLines("my file.txt\r\na;b.txt\n  src/a.c ; a DOS line\n"), PathMode::None, {"my file.txt", "a;b.txt", "a.c"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Names.front());
        Options o;
        o.Paths = c.Mode;
        Selection s = SelectFiles(c.Names, o, 0, {});
        std::vector<std::string> stored;
        for (const SourceFile& f : s.Files)
            stored.push_back(f.Stored);
        EXPECT_EQ(stored, c.Stored);
        EXPECT_EQ(s.Problems.size(), c.Problems);
    }
}

// -u and -f without names: each entry's file by its stored name, a host path below the
// working directory or a DOS one (-8); an entry without its file, or off the working
// directory, is left out without a problem.
TEST_F(StoredNames, EntriesFindTheirFiles)
{
    Dir("work/Sub Folder");
    File("work/Sub Folder/file.txt");
    File("work/Long Name.text");
    File("outside.txt");
    Start("work");
    Selection s = SelectEntries({"Sub Folder/file.txt", "LONGNA~1.TEX", "missing.txt", "../outside.txt",
                                 Host("outside.txt").substr(1), "Sub Folder/"},
                                Options{}, 0, {});
    ASSERT_EQ(s.Files.size(), 2u);
    EXPECT_EQ(s.Files[0].Stored, "Sub Folder/file.txt");
    EXPECT_EQ(s.Files[1].Stored, "LONGNA~1.TEX");
    EXPECT_EQ(s.Files[1].HostPath, Host("work/Long Name.text"));
    EXPECT_TRUE(s.Problems.empty() && s.Warnings.empty());
}

// Two files of one stored name are a clash, whichever way they are named; names that
// differ only in letter case are both kept, with a warning; the same file twice is
// taken once.
TEST_F(StoredNames, OneStoredNameForTwoFilesIsAClash)
{
    Dir("a");
    Dir("b");
    Dir("c");
    File("a/same.txt", "first");
    File("b/same.txt", "second");
    File("c/Same.TXT", "third");
    Start();
    struct Case {
        const char* What;
        std::vector<std::string> Patterns;
        PathMode Mode;
        bool Recurse;
        size_t Files, Clashes, Warnings;
    };
    const Case cases[] = {
        {"named, base names", {"A\\SAME.TXT", "B\\SAME.TXT", "A\\SAME.TXT", "MISSING.TXT"}, PathMode::None, false, 1, 1, 0},
        {"searched, recursed paths", {"A\\*.*", "B\\*.*"}, PathMode::Recursed, false, 1, 1, 0},
        {"recursed, base names", {"*.TXT"}, PathMode::None, true, 2, 1, 1},
        {"letter case only", {"A\\SAME.TXT", "C\\SAME.TXT"}, PathMode::None, false, 2, 0, 1},
        {"paths as given", {"*.TXT"}, PathMode::Given, true, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Options o;
        o.Paths = c.Mode;
        o.Recurse = c.Recurse;
        Selection s = SelectFiles(c.Patterns, o, 0, {});
        EXPECT_EQ(s.Files.size(), c.Files);
        ASSERT_EQ(s.Clashes.size(), c.Clashes);
        EXPECT_EQ(s.Warnings.size(), c.Warnings);
        if (c.Clashes) {
            EXPECT_EQ(s.Files[0].HostPath, Host("a/same.txt"));
            EXPECT_NE(s.Clashes[0].find("A\\SAME.TXT"), std::string::npos) << s.Clashes[0];
            EXPECT_NE(s.Clashes[0].find("B\\SAME.TXT"), std::string::npos) << s.Clashes[0];
        }
        if (c.Warnings)
            EXPECT_NE(s.Warnings[0].find("Same.TXT"), std::string::npos) << s.Warnings[0];
    }
}

} // namespace
