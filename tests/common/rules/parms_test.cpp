// Parsing of the environment and the command line under each program's rules, each
// parse a run of its own over the in-memory DOS layer (parse.h).
#include <gtest/gtest.h>

#include "parse.h"

namespace {

// The hooks show what they were given in brackets, so that a call with an empty text
// can be told from no call.
Str Rest, Joined, FirstWord;

void Keep(Str& into, StrView text)
{
    Assign(into, "<");
    Append(into, text);
    Append(into, ">");
}

// The test programs' start-up step: every run starts with no hook called yet.
void ForgetHooks() { Rest.Len = Joined.Len = FirstWord.Len = 0; }

void KeepRest(StrView rest) { Keep(Rest, rest); }
void KeepJoined(Str& work) { Keep(Joined, View(work)); }
void KeepFirstWord(StrView word) { Keep(FirstWord, word); }

const SettingLine ArchiveLines[] = {
    {"ZipName  =", &Rest}, {"Joined   =", &Joined}, {nullptr, nullptr}};
const SettingLine MaskLines[] = {{"Mask     =", &FirstWord}, {nullptr, nullptr}};

// KEEPUP's rules: default time 00:00, the joined words seen, the rest kept.
const ProgramDesc ArchiveRules = {
    .MessagePrefix = "PT: ",
    .EnvName = "KEEPUP",
    .TakeJoined = KeepJoined,
    .TakeRest = KeepRest,
    .ExtraSettings = ArchiveLines,
    .StartUp = ForgetHooks,
};
// REDATER's rules: the first word seen as typed, the current time by default, the rest dropped.
const ProgramDesc StampRules = {
    .MessagePrefix = "PT: ",
    .EnvName = "REDATER",
    .DefaultTime = "NOW",
    .TimeNow = true,
    .TakeFirstWord = KeepFirstWord,
    .ExtraSettings = MaskLines,
    .StartUp = ForgetHooks,
};

TEST(ParseParms, DateAndTimeSwitches)
{
    Check(ArchiveRules, {
        {{"/d=12/31/90"}, 0, {"fLog     =FALSE", "fGlobal  =FALSE", "DateParm =12/31/90",
                               "TimeParm =00:00:00:00", "ZipName  =<>", "Joined   =</d=12/31/90>",
                               Stamp(1990, 12, 31)}},
        {{"/D", "12/31/90"}, 0, {"DateParm =12/31/90", Stamp(1990, 12, 31)}},
        {{"/D12/31/90"}, 0, {"DateParm =12/31/90", Stamp(1990, 12, 31)}},
        {{"/d", "=", "12/31/90"}, 0, {"DateParm =12/31/90"}},
        {{"/t=08:15"}, 0, {"TimeParm =08:15:00:00"}},
        {{"/T08:15", "/D01/02/91"}, 0, {"TimeParm =08:15:00:00", Stamp(1991, 1, 2, 8, 15)}},
        {{"/D12-31-90"}, 0, {"DateParm =12-31-90", Stamp(1990, 12, 31)}},
        {{"/D$C/01/90"}, 0, {"DateParm =$C/01/90", Stamp(1990, 12, 1)}},
        {{"/T23:59", "/D02/29/92"}, 0, {Stamp(1992, 2, 29, 23, 59)}},
        {{"/D1/1/90"}, 5, {"PT: Invalid date=1/1/90!"}},
        {{"/D02/29/91"}, 5, {"PT: Invalid date=02/29/91!"}},
        {{"/DTODAY", "/T08:00"}, 5, {"PT: Invalid date=TODAY/T0!"}},
        {{"/DTODAY", "BACKUP"}, 5, {"PT: Invalid date=TODAYBAC!"}},
        {{"/D12/3"}, 5, {"PT: Invalid date=12/3!"}},
        {{"/T9:00"}, 6, {"PT: Invalid time=9:00:00:00!"}},
        {{"/t25:00"}, 6, {"PT: Invalid time=25:00:00:00!"}},
        {{"/TNOW"}, 6, {"PT: Invalid time=NOW:00:00!"}},
        {{"/T11:3P"}, 6, {"PT: Invalid time=11:3P:00:00!"}},
        {{"/T12:5"}, 6, {"PT: Invalid time=12:5:00:00!"}},
    });
}

TEST(ParseParms, TwoDigitYearsBelow80AreThisCentury)
{
    Check(ArchiveRules, {
        {{"/D06/01/05"}, 0, {"DateParm =06/01/05", Stamp(2005, 6, 1)}},
        {{"/D02/29/00"}, 0, {"DateParm =02/29/00", Stamp(2000, 2, 29)}},
        {{"/D12/31/79"}, 0, {Stamp(2079, 12, 31)}},
        {{"/D01/01/80"}, 0, {Stamp(1980, 1, 1)}},
        {{"/D12/31/99"}, 0, {Stamp(1999, 12, 31)}},
        {{"/D02/29/01"}, 5, {"PT: Invalid date=02/29/01!"}},
        // February 29 by the year in full: 1980 and 2004 have one, 2079 none.
        {{"/D02/29/80"}, 0, {Stamp(1980, 2, 29)}},
        {{"/D02-29-04"}, 0, {Stamp(2004, 2, 29)}},
        {{"/D02/29/79"}, 5, {"PT: Invalid date=02/29/79!"}},
    });
}

// The date is read at fixed positions, its separators at their own; a text whose fields
// stand elsewhere is refused rather than read as another date.
TEST(ParseParms, TheFieldsReadMustBeTheDateChecked)
{
    Check(ArchiveRules, {
        {{"/D012-1/90"}, 5, {"PT: Invalid date=012-1/90!"}},
        {{"/D012-2/90"}, 5, {"PT: Invalid date=012-2/90!"}},
        {{"/D+1/+1/+9"}, 0, {"DateParm =+1/+1/+9", Stamp(2009, 1, 1)}},
        {{"/D01-01-92"}, 0, {Stamp(1992, 1, 1)}},
        // A negative year, or fields that the separators and the positions cut apart
        // differently, would stamp another moment than the one typed.
        {{"/D12/31/-9"}, 5, {"PT: Invalid date=12/31/-9!"}},
        {{"/D01/01/-1"}, 5, {"PT: Invalid date=01/01/-1!"}},
        {{"/D07-$19-0"}, 5, {"PT: Invalid date=07-$19-0!"}},
        {{"/D12-019-1"}, 5, {"PT: Invalid date=12-019-1!"}},
        {{"/D07/021-6"}, 5, {"PT: Invalid date=07/021-6!"}},
        {{"/D01/01/$1"}, 0, {Stamp(2001, 1, 1)}},
        {{"/T00P05"}, 6, {"PT: Invalid time=00P05:00:00!"}},
        {{"/D01/01/90", "/T12:00P"}, 0, {Stamp(1990, 1, 1, 12, 0)}},
        {{"/T-1:05"}, 6, {"PT: Invalid time=-1:05:00:00!"}},
        {{"/D01/01/90", "/T08:05"}, 0, {Stamp(1990, 1, 1, 8, 5)}},
    });
}

// Four digits name the year itself, from 1980 to 2107, leap years by the whole calendar
// rule; the window then takes 10 characters. Digits that follow a two-digit year at once
// are part of the year: any other year of more than two digits is refused whole.
TEST(ParseParms, FourDigitYears)
{
    Check(ArchiveRules, {
        {{"/D=06/01/2025"}, 0, {"DateParm =06/01/2025", "ZipName  =<>", Stamp(2025, 6, 1)}},
        {{"BACKUP", "/D06-01-1992"}, 0, {"DateParm =06-01-1992", "ZipName  =<BACKUP>",
                                         Stamp(1992, 6, 1)}},
        {{"/D01/01/1980"}, 0, {Stamp(1980, 1, 1)}},
        {{"/D12/31/2107"}, 0, {Stamp(2107, 12, 31)}},
        {{"/D02/29/2024"}, 0, {Stamp(2024, 2, 29)}},
        {{"/D02/29/2000"}, 0, {Stamp(2000, 2, 29)}},
        {{"/D02/28/2100"}, 0, {Stamp(2100, 2, 28)}},
        {{"/D02/29/2100"}, 5, {"PT: Invalid date=02/29/2100!"}},
        {{"/D02-29-2100"}, 5, {"PT: Invalid date=02-29-2100!"}},
        {{"/D02/29/1900"}, 5, {"PT: Invalid date=02/29/1900!"}},
        {{"/D02/29/1980"}, 0, {Stamp(1980, 2, 29)}},
        {{"/D02/29/2104"}, 0, {Stamp(2104, 2, 29)}},
        {{"/D02/29/2023"}, 5, {"PT: Invalid date=02/29/2023!"}},
        {{"/D13/01/2025"}, 5, {"PT: Invalid date=13/01/2025!"}},
        {{"/D06/01/1979"}, 5, {"PT: Invalid date=06/01/1979!"}},
        {{"/D06/01/2108"}, 5, {"PT: Invalid date=06/01/2108!"}},
        {{"/D06/01/9999"}, 5, {"PT: Invalid date=06/01/9999!"}},
        {{"/D06/01/0092"}, 5, {"PT: Invalid date=06/01/0092!"}},
        {{"/D06/01/199"}, 5, {"PT: Invalid date=06/01/199!"}},
        {{"/D06/01/000"}, 5, {"PT: Invalid date=06/01/000!"}},
        {{"/D06/01/0000000"}, 5, {"PT: Invalid date=06/01/0000000!"}},
        {{"/D06/01/20251"}, 5, {"PT: Invalid date=06/01/20251!"}},
        {{"/D06/01/20", "25"}, 0, {"DateParm =06/01/2025", "ZipName  =<>"}},
        {{"/D06/01/2025", "/T08:00"}, 0, {Stamp(2025, 6, 1, 8, 0)}},
        // Whatever follows a two-digit year other than a digit stays where it was.
        {{"/D06/01/92BACKUP"}, 0, {"DateParm =06/01/92", "ZipName  =<BACKUP>"}},
        {{"/D06/01/92/T08:00"}, 0, {Stamp(1992, 6, 1, 8, 0)}},
        {{"/D06/01/92", "A1"}, 0, {"DateParm =06/01/92", "ZipName  =<A1>"}},
        {{"/D06/01/9"}, 0, {Stamp(2009, 6, 1)}},
    });
}

TEST(ParseParms, SwitchesAreSearchedInAFixedOrder)
{
    Check(ArchiveRules, {
        {{"/L"}, 0, {"fLog     =TRUE", "fGlobal  =FALSE"}},
        {{"//GD12/31/90"}, 0, {"fGlobal  =TRUE", "DateParm =12/31/90"}},
        {{"//LG"}, 2, {"PT: Too many parameters!"}},
        {{"/", "g"}, 0, {"fGlobal  =TRUE"}},
        {{"/=g"}, 0, {"fGlobal  =TRUE"}},
        {{"/D12/31/90\t/L"}, 0, {"fLog     =TRUE", "DateParm =12/31/90"}},
        {{"/L", "/L"}, 2, {"PT: Too many parameters!"}},
        {{"/G", "/G"}, 2, {"PT: Too many parameters!"}},
        {{"/D12/31/90", "/D12/31/90"}, 2, {"PT: Too many parameters!"}},
        {{"/T08:00", "/T08:00"}, 2, {"PT: Too many parameters!"}},
        {{"/X"}, 2, {"PT: Too many parameters!"}},
        {{"A:/BACKUP"}, 2, {"PT: Too many parameters!"}},
        {{"/X", "/H"}, 1, {"PT: Display help only."}},
        {{"/?"}, 1, {"PT: Display help only."}},
        {{"/h", "/D99/99/99"}, 1, {"PT: Display help only."}},
        {{"/X", "/D99/99/99"}, 5, {"PT: Invalid date=99/99/99!"}},
        {{"/X", "/D12/31/90", "/T99:00"}, 6, {"PT: Invalid time=99:00:00:00!"}},
    });
}

TEST(ParseParms, TheProgramSeesTheJoinedWordsBeforeTheyAreCleaned)
{
    Check(ArchiveRules, {
        {{"a", "", "b\t", "c=d"}, 0, {"Joined   =<a b c=d>", "ZipName  =<ABCD>"}},
        {{"my", "name"}, 0, {"Joined   =<my name>", "ZipName  =<MYNAME>"}},
        {{"BACKUP", "/D12/31/90", "/G"}, 0, {"ZipName  =<BACKUP>", "fGlobal  =TRUE"}},
        {{"/x", "/H"}, 1, {"PT: Display help only."}},
    });
}

TEST(ParseParms, FirstWordAndRestUnderStampRules)
{
    Check(StampRules, {
        {{"*.txt", "EXTRA"}, 0, {"Mask     =<*.txt>"}},
        {{"/L", "*.TXT"}, 0, {"fLog     =TRUE", "Mask     =</L>"}},
        {{"/T=12:00"}, 0, {"Mask     =</T=12:00>", "TimeParm =12:00:00:00"}},
        {{"/D12/31/90", "/T23:59"}, 0, {Stamp(1990, 12, 31, 23, 59)}},
        {{"\"abc"}, 0, {"Mask     =<\"abc>"}},
        {{"/x"}, 2, {"PT: Too many parameters!"}},
        {{"/TNOW", "/D12/31/90"}, 0, {"DateParm =12/31/90"}},
    });
}

TEST(ParseParms, EnvironmentVariableTurnsGlobalModeOn)
{
    struct EnvCase { const char* Name; const char* Value; const char* Global; };
    const EnvCase cases[] = {
        {"KEEPUP", "GLOBAL", "TRUE"},  {"KEEPUP", "global", "TRUE"}, {"KEEPUP", "Global", "TRUE"},
        {"KEEPUP", "GLOBAL ", "FALSE"}, {"KEEPUP", "GLOBALX", "FALSE"}, {"KEEPUP", "", "FALSE"},
        {"REDATER", "GLOBAL", "FALSE"},  // another program's variable
    };
    for (const EnvCase& c : cases) {
        Parsed p = Parse(ArchiveRules, {"/D12/31/90"}, {{c.Name, c.Value}});
        EXPECT_EQ(p.Exit, 0);
        EXPECT_EQ(p.Value("fGlobal  ="), c.Global) << c.Name << "=[" << c.Value << "]";
    }
    // Nothing on the command line turns it off again; without a variable, no words at all.
    EXPECT_EQ(Parse(ArchiveRules, {"/G"}, {{"KEEPUP", "global"}}).Value("fGlobal  ="), "TRUE");
    EXPECT_EQ(Parse(StampRules, {}, {{"REDATER", "global"}}).Value("fGlobal  ="), "TRUE");
}

// The fake's clock says 15 June 1992, 13:45:30.
TEST(ParseParms, NoWordsGiveTodayAndTheDefaultTime)
{
    Parsed p = Parse(ArchiveRules, {});
    ASSERT_EQ(p.Exit, 0);
    EXPECT_EQ(p.Value("DateParm ="), "06/15/92");
    EXPECT_EQ(p.Value("TimeParm ="), "00:00:00:00");
    EXPECT_EQ(p.Value("ZipName  ="), "<>");  // the rest hook still runs, with an empty text
    EXPECT_EQ(p.Value("Joined   ="), "");  // no words: nothing to join
    EXPECT_TRUE(p.Has(Stamp(1992, 6, 15)));
}

TEST(ParseParms, NowIsTheCurrentTimeWithTwoSecondSteps)
{
    Parsed p = Parse(StampRules, {});
    ASSERT_EQ(p.Exit, 0);
    EXPECT_EQ(p.Value("Mask     ="), "<>");  // the first-word hook sees an empty word
    EXPECT_EQ(p.Value("DateParm ="), "06/15/92");
    EXPECT_EQ(p.Value("TimeParm ="), "13:45:30");
    EXPECT_TRUE(p.Has(Stamp(1992, 6, 15, 13, 45, 30)));
}

}  // namespace
