#include <gtest/gtest.h>

#include <string>

#include "mask.h"
#include "parms.h"
#include "parse.h"
#include "restamp.h"

namespace {

std::string Text(const ShortStr<12>& s) { return std::string(s.Text, s.Len); }
StrView ViewOf(const std::string& s) { return StrView{s.data(), uint8_t(s.size())}; }

// Asks the filter about a file of that name in some directory.
bool Selects(const std::string& mask, const std::string& name)
{
    Assign(Restamp.Mask, View(NormalizeMask(ViewOf(mask))));
    DirEntry entry{};
    return MatchMask(ViewOf("C:\\WORK\\" + name), entry);
}

struct MaskCase {
    const char* Word;
    const char* Mask;
};

// Every first word worth telling apart, with the 12-character form it must give.
const MaskCase MaskCases[] = {
    {"", "????????.???"},
    {"*.*", "????????.???"},
    {"*", "????????    "},
    {"*.TXT", "????????.TXT"},
    {"a*.txt", "A???????.TXT"},
    {"A*B.TXT", "A???????.TXT"},
    {"ABC", "ABC         "},
    {"ABC.*", "ABC     .???"},
    {"A?", "A?          "},
    {".TXT", "????????.???"},
    {"C:\\DIR\\*.BAK", "????????.BAK"},
    {"ABCDEFGHIJ.TEXT", "ABCDEFGH.TEX"},
    {"ABC.", "ABC     .   "},
    {"/G", "/G          "},
    {"/T=12:00", "00          "},
    {"*.T*", "????????.T??"},
    {"A?C.?X", "A?C     .?X "},
};

TEST(NormalizeMask, GivesTheTwelveCharacterForm)
{
    for (const MaskCase& c : MaskCases)
        EXPECT_EQ(Text(NormalizeMask(View(c.Word))), c.Mask) << "word " << c.Word;
}

TEST(NormalizeName, PadsNameAndExtensionAndDropsTheDirectory)
{
    EXPECT_EQ(Text(NormalizeName(View("MEMO.TX"))), "MEMO    .TX ");
    EXPECT_EQ(Text(NormalizeName(View("README"))), "README      ");
    EXPECT_EQ(Text(NormalizeName(View("C:\\DOS\\COMMAND.COM"))), "COMMAND .COM");
    EXPECT_EQ(Text(NormalizeName(View("\\A.B\\X"))), "X           ");
}

struct MatchCase {
    const char* Mask;
    const char* Name;
    bool Selected;
};

const MatchCase MatchCases[] = {
    // No word: every file with an extension, none without.
    {"", "A.TXT", true},
    {"", "README", false},
    {"*", "README", true},
    {"*", "A.TXT", false},
    {"*.TXT", "LETTER.TXT", true},
    {"*.TXT", "LETTER.TX", false},
    {"*.TXT", "LETTER.BAK", false},
    {"a*.txt", "A.TXT", true},
    {"a*.txt", "ABC.TXT", true},
    {"a*.txt", "BA.TXT", false},
    {"A*B.TXT", "AXX.TXT", true},
    {"ABC", "ABC", true},
    {"ABC", "ABC.TXT", false},
    {"ABC", "ABCD", false},
    {"ABC.*", "ABC.X", true},
    {"ABC.*", "ABC", false},
    // "?" also stands for a filler blank.
    {"A?", "A", true},
    {"A?", "AB", true},
    {"A?", "ABC", false},
    {"A?", "AB.TXT", false},
    {"C:\\DIR\\*.BAK", "OLD.BAK", true},
    {"ABC.", "ABC", false},
    {"/G", "G", false},
    {"/T=12:00", "00", true},
    // Names from DOS are upper case; the match itself is exact.
    {"*.TXT", "a.txt", false},
};

TEST(MatchMask, SelectsByTheNormalisedMask)
{
    for (const MatchCase& c : MatchCases)
        EXPECT_EQ(Selects(c.Mask, c.Name), c.Selected) << "mask " << c.Mask << " name " << c.Name;
}

const SettingLine MaskLine[] = {{"Mask     =", &Restamp.Mask}, {nullptr, nullptr}};
// REDATER's parsing hooks under a test description.
const ProgramDesc MaskRules = {
    .MessagePrefix = "MT: ",
    .EnvName = "REDATER",
    .DefaultTime = "NOW",
    .TimeNow = true,
    .TakeFirstWord = TakeMask,
    .TakeRest = RefusePlacedMask,
    .ExtraSettings = MaskLine,
};

// The mask is matched in the directories the walk visits: a mask word that names a
// drive or a directory would stamp files there that the user never named, so it is
// refused, after help and the date and time checks, as error 2. A switch as the first
// word keeps its use, and a "/" is no directory separator.
TEST(TakeMask, AMaskWordWithADriveOrDirectoryIsRefused)
{
    const std::string refused = "MT: No drive or directory allowed in mask!";
    Check(MaskRules, {
        {{"SUB\\INNER\\*.TXT", "/D=06/01/92"}, 2, {refused}},
        {{"C:*.TXT"}, 2, {refused}},
        {{"C:\\DIR\\*.BAK", "/L"}, 2, {refused}},
        {{"\\*.TXT"}, 2, {refused}},
        {{"A:"}, 2, {refused}},
        {{"*.TXT/T12:00"}, 2, {refused}},
        {{"SUB\\*.TXT", "/?"}, 1, {"MT: Display help only."}},
        {{"SUB\\*.TXT", "/D99/99/99"}, 5, {"MT: Invalid date=99/99/99!"}},
        {{"SUB\\*.TXT", "/X"}, 2, {"MT: Too many parameters!"}},
        {{"*.TXT", "SUB\\X"}, 0, {"Mask     =????????.TXT"}},
        {{"/T=12:00"}, 0, {"Mask     =00          ", "TimeParm =12:00:00:00"}},
        {{"/G\\X"}, 0, {"Mask     =X           ", "fGlobal  =TRUE"}},
        {{"*.TXT/G"}, 0, {"Mask     =????????.TXT", "fGlobal  =TRUE"}},
        {{"*.TXT"}, 0, {"Mask     =????????.TXT"}},
        {{}, 0, {"Mask     =????????.???"}},
    });
}

}  // namespace
