// DOS names of host names: which stand as they are, how aliases are formed and numbered.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "names.h"

namespace {

std::vector<std::string> DosNamesOf(std::vector<std::string> host)
{
    // AssignDosNames gets the names in ascending byte order, and its results line up with that
    // order, not with the caller's. The list is a copy, so sorting leaves the test case alone.
    std::sort(host.begin(), host.end());
    std::vector<std::string> out;
    for (const DosName& d : AssignDosNames(host))
        out.push_back(d.Text);
    return out;
}

struct NameCase {
    std::vector<std::string> Host;  // one directory, any order
    std::vector<std::string> Dos;   // the DOS names in ascending byte order of the host names
};

TEST(DirectoryNames, GetUpperCaseNamesOrStableAliases)
{
    // An alias is up to six characters of the name, a tilde and a number, with the extension after
    // the last dot cut to three. Blanks and a leading dot drop out, while "+", "=" and each byte
    // outside ASCII become "_", so the two-byte letters in the last name of the fourth case give
    // "__T__". Foo.txt and foo.TXT would both be FOO.TXT, so both are numbered. The tenth alias
    // shortens its stem to five characters to stay within eight.
    const NameCase cases[] = {
        NameCase{{"readme.txt", "PKZIP.EXE", "a", "x.y"}, {"PKZIP.EXE", "A", "README.TXT", "X.Y"}},
        NameCase{{"longfilename.txt"}, {"LONGFI~1.TXT"}},
        NameCase{{"longfilename.txt", "longfileother.txt", "longfi~1.txt"},
             // the real name LONGFI~1.TXT keeps its name; the aliases step round it
             {"LONGFI~2.TXT", "LONGFI~3.TXT", "LONGFI~1.TXT"}},
        NameCase{{"archive.tar.gz", "my file.text", ".bashrc", "a+b=c.txt", "x.", "\xc3\xa9t\xc3\xa9.doc"},
             {"BASHRC~1", "A_B_C~1.TXT", "ARCHIV~1.GZ", "MYFILE~1.TEX", "X~1", "__T__~1.DOC"}},
        NameCase{{"Foo.txt", "foo.TXT", "bar.txt"}, {"FOO~1.TXT", "BAR.TXT", "FOO~2.TXT"}},
        NameCase{{"abcdefghij1", "abcdefghij2", "abcdefghij3", "abcdefghij4", "abcdefghij5",
              "abcdefghij6", "abcdefghij7", "abcdefghij8", "abcdefghij9", "abcdefghijA"},
             {"ABCDEF~1", "ABCDEF~2", "ABCDEF~3", "ABCDEF~4", "ABCDEF~5", "ABCDEF~6",
              "ABCDEF~7", "ABCDEF~8", "ABCDEF~9", "ABCDE~10"}},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(DosNamesOf(c.Host), c.Dos) << c.Host.front();
        // The order of listing must not matter: the reversed list sorts to the same sequence and
        // has to give the same names.
        EXPECT_EQ(DosNamesOf(c.Host), DosNamesOf({c.Host.rbegin(), c.Host.rend()}));
    }
}

// Names given before stay; the names not seen then stand or are aliased round them.
TEST(DirectoryNames, KeptNamesStayAndTheOthersTakeWhatIsLeft)
{
    // The three lists run in parallel: entry i of each belongs to the same host name.
    struct KeptCase {
        std::vector<std::string> Host;  // ascending byte order
        std::vector<std::string> Kept;  // "" for a name not given before
        std::vector<std::string> Dos;
    };
    // A kept name wins even over a host name that is spelled exactly so: once notes.txt holds
    // NOTES.TXT, the real NOTES.TXT becomes NOTES~1.TXT. A kept LONGNA~2 is not renumbered when ~1
    // is free, and new names fill the numbers around it, here ~1 and ~3.
    const KeptCase cases[] = {
        {{"Long name 0", "Long name 1"}, {"", "LONGNA~1"}, {"LONGNA~2", "LONGNA~1"}},
        {{"Long name 1"}, {"LONGNA~2"}, {"LONGNA~2"}},
        {{"Long name 0", "Long name 1", "Long name 2"}, {"", "LONGNA~2", ""}, {"LONGNA~1", "LONGNA~2", "LONGNA~3"}},
        {{"NOTES.TXT", "notes.txt"}, {"", "NOTES.TXT"}, {"NOTES~1.TXT", "NOTES.TXT"}},
        {{"NOTES.TXT", "notes.txt"}, {"NOTES~2.TXT", ""}, {"NOTES~2.TXT", "NOTES.TXT"}},
        {{"LONGNA~1", "Long name 1"}, {"", "LONGNA~1"}, {"LONGNA~2", "LONGNA~1"}},
        {{"Foo.txt", "foo.TXT"}, {"FOO~1.TXT", "FOO~2.TXT"}, {"FOO~1.TXT", "FOO~2.TXT"}},
    };
    for (const KeptCase& c : cases) {
        std::vector<DosName> kept(c.Kept.size());
        for (size_t i = 0; i < kept.size(); ++i)
            strcpy(kept[i].Text, c.Kept[i].c_str());
        std::vector<std::string> dos;
        // The host list goes in as written, already ascending, because kept is matched to it by
        // position.
        for (const DosName& d : AssignDosNames(c.Host, &kept))
            dos.push_back(d.Text);
        EXPECT_EQ(dos, c.Dos) << c.Host.front();
    }
}

TEST(DirectoryNames, ManySimilarNamesGetDistinctAliases)
{
    std::vector<std::string> host;
    // Starting at 100000 gives every number six digits, so byte order is also numeric order and
    // the positions checked below are predictable.
    for (int i = 0; i < 20000; ++i)
        host.push_back("logfile-" + std::to_string(100000 + i) + ".txt");
    host.push_back("LOGFIL~7.TXT");
    std::vector<std::string> dos = DosNamesOf(host);
    std::set<std::string> distinct(dos.begin(), dos.end());
    // A set drops duplicates, so equal sizes mean that no two files share a name.
    EXPECT_EQ(distinct.size(), host.size());
    EXPECT_EQ(dos.front(), "LOGFIL~7.TXT");  // "L" sorts before "l" in byte order
    // Index 0 is the real name, so indexes 1 to 6 hold ~1 to ~6 and index 7 takes ~8.
    EXPECT_EQ(dos[7], "LOGFIL~8.TXT");       // the 7th alias steps over the real name
    // The 20000th alias has number 20001 because 7 was skipped; a tilde and five digits leave two
    // characters of the stem.
    EXPECT_EQ(dos.back(), "LO~20001.TXT");    // the stem gives way to the number
}

struct TypedCase {
    const char* Typed;
    const char* Dos;  // nullptr: not a name
};

TEST(ParseDosName, ReadsTypedNamesAsDosDoes)
{
    // Overlong parts are cut to eight and three characters, and a trailing dot is dropped. Refused
    // are an empty name or base, a second dot, wildcards and blanks.
    const TypedCase cases[] = {
        {"keepup.dat", "KEEPUP.DAT"}, {"LongFileName.Text", "LONGFILE.TEX"},
        {"longfi~1.txt", "LONGFI~1.TXT"}, {"A", "A"}, {"", nullptr}, {".", nullptr},
        {"..", nullptr}, {"a.b.c", nullptr}, {"*.txt", nullptr}, {"a?", nullptr},
        {"a b", nullptr}, {"x.", "X"}, {".profile", nullptr},
    };
    for (const TypedCase& c : cases) {
        DosName name;
        bool ok = ParseDosName(View(c.Typed), name);
        EXPECT_EQ(ok, c.Dos != nullptr) << c.Typed;
        // Both conditions are needed: the name is compared only after a successful parse, and only
        // if the case has a text to compare with.
        if (ok && c.Dos)
            EXPECT_STREQ(name.Text, c.Dos) << c.Typed;
    }
}

struct MatchCase {
    const char* Pattern;
    const char* Name;
    bool Matches;
};

TEST(MatchPattern, FollowsDosWildcards)
{
    const MatchCase cases[] = {
        {"*.*", "README.TXT", true}, {"*.*", "MAKEFILE", true}, {"*.*", "..", true},
        {"*", "MAKEFILE", true},     {"*", "README.TXT", false}, {"*", ".", true},
        {"PKZIP.COM", "PKZIP.COM", true}, {"pkzip.com", "PKZIP.COM", true},
        {"PKZIP.COM", "PKZIP.EXE", false}, {"PKZIP.COM", "PKZIPX.COM", false},
        {"PK*.C*", "PKUNZIP.COM", true}, {"PK*X.EXE", "PKZIP.EXE", true},
        {"A?.TXT", "A.TXT", true},   {"A?.TXT", "AB.TXT", true}, {"A?.TXT", "ABC.TXT", false},
        {"*.", "MAKEFILE", true},    {"*.", "A.B", false},
    };
    for (const MatchCase& c : cases) {
        FcbPattern fcb;
        // A pattern that fails to parse ends the test here, since there would be no usable fcb to
        // match with.
        ASSERT_TRUE(ParsePattern(View(c.Pattern), fcb)) << c.Pattern;
        EXPECT_EQ(MatchPattern(fcb, c.Name), c.Matches) << c.Pattern << " " << c.Name;
    }
    FcbPattern fcb;
    EXPECT_FALSE(ParsePattern(View("A.B.C"), fcb));
    EXPECT_FALSE(ParsePattern(View("A|B"), fcb));
}

} // namespace
