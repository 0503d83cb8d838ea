// Splitting a DOS path into its directory, name and extension.
#include <gtest/gtest.h>

#include <string>

#include "path.h"

namespace {

template <uint8_t N>
std::string S(const ShortStr<N>& s) { return std::string(s.Text, s.Len); }

StrView V(const char* z) { return View(z); }

TEST(SplitPath, Table)
{
    struct Case { const char* Path; const char* Dir; const char* Name; const char* Ext; };
    const Case cases[] = {
        {"C:\\DOS\\EDIT.COM", "C:\\DOS\\", "EDIT", ".COM"},
        {"EDIT.COM", "", "EDIT", ".COM"},
        {"ABC", "", "ABC", ""},
        {"ABC.", "", "ABC", "."},
        {".TXT", "", "", ".TXT"},
        {"A:", "A:", "", ""},
        {"B:BACKUP", "B:", "BACKUP", ""},
        {"\\", "\\", "", ""},
        {"ABCDEFGHIJ.TEXT", "", "ABCDEFGH", ".TEX"},
        {"A.B.C", "", "A", ".B.C"},
        {"DIR.X\\NAME", "DIR.X\\", "NAME", ""},
        {"/T=12:00", "/T=12:", "00", ""},
        {"C:\\DIR\\*.BAK", "C:\\DIR\\", "*", ".BAK"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        PathParts p = SplitPath(V(c.Path));
        EXPECT_EQ(S(p.Dir), c.Dir) << c.Path;
        EXPECT_EQ(S(p.Name), c.Name) << c.Path;
        EXPECT_EQ(S(p.Ext), c.Ext) << c.Path;
    }
}

TEST(SplitPath, DirectoryKeepsItsFirst67Characters)
{
    std::string path = "\\" + std::string(70, 'D') + "\\F.TXT";
    PathParts p = SplitPath(StrView{path.data(), uint8_t(path.size())});
    EXPECT_EQ(S(p.Dir), path.substr(0, 67));
    EXPECT_EQ(S(p.Name), "F");
    EXPECT_EQ(S(p.Ext), ".TXT");
}

}  // namespace
