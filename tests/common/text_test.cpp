// The text helpers: tables of inputs and the exact results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text.h"

namespace {

template <uint8_t N>
std::string S(const ShortStr<N>& s) { return std::string(s.Text, s.Len); }

StrView V(const char* z) { return View(z); }

TEST(ZeroPad, PadsToWidthAndNeverCuts)
{
    struct Case { uint16_t Value; uint8_t Width; const char* Text; };
    const Case cases[] = {
        {7, 2, "07"}, {0, 2, "00"}, {5, 2, "05"}, {100, 2, "100"}, {123, 2, "123"},
        {uint16_t(-1), 2, "65535"}, {42, 0, "42"}, {9, 5, "00009"}, {92, 2, "92"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(ZeroPad(c.Value, c.Width)), c.Text) << c.Value << " width " << int(c.Width);
    EXPECT_EQ(ZeroPad(1, 255).Len, 255);
}

TEST(WideStr, UnsignedUpTo64Bits)
{
    EXPECT_EQ(S(WideStr(0)), "0");
    EXPECT_EQ(S(WideStr(2147483648u)), "2147483648");
    EXPECT_EQ(S(WideStr(4294967295u)), "4294967295");
    EXPECT_EQ(S(WideStr(10737418238ull)), "10737418238");
    EXPECT_EQ(S(WideStr(UINT64_MAX)), "18446744073709551615");
}

TEST(LongStr, PlainDecimalWithSign)
{
    EXPECT_EQ(S(LongStr(0)), "0");
    EXPECT_EQ(S(LongStr(12)), "12");
    EXPECT_EQ(S(LongStr(-12)), "-12");
    EXPECT_EQ(S(LongStr(2147483647)), "2147483647");
    EXPECT_EQ(S(LongStr(INT32_MIN)), "-2147483648");
}

TEST(Hex, FixedWidthUpperCase)
{
    EXPECT_EQ(S(HexByte(171)), "AB");
    EXPECT_EQ(S(HexByte(10)), "0A");
    EXPECT_EQ(S(HexByte(0)), "00");
    EXPECT_EQ(S(HexWord(10)), "000A");
    EXPECT_EQ(S(HexWord(0xBEEF)), "BEEF");
    EXPECT_EQ(S(HexWord(0xFFFF)), "FFFF");
}

TEST(UpperStr, OnlyLettersAToZ)
{
    EXPECT_EQ(S(UpperStr(V("abc.Txt-z{`@"))), "ABC.TXT-Z{`@");
    const char high[] = {'\xe4', 'a', '\x81', 0};
    EXPECT_EQ(S(UpperStr(V(high))), std::string("\xe4" "A\x81"));
    EXPECT_EQ(UpperStr(V("")).Len, 0);
}

TEST(ParseInt, TheWholeNumberRule)
{
    struct Case { const char* Text; bool Ok; int16_t Value; };
    const Case cases[] = {
        {"0", true, 0}, {"12", true, 12}, {"+12", true, 12}, {"-12", true, -12},
        {"  7", true, 7}, {"$FF", true, 255}, {"$ff", true, 255}, {"-$10", true, -16},
        {"$FFFF", true, -1}, {"65537", true, 1}, {"40000", true, -25536},
        {"2147483647", true, -1}, {"$FFFFFFFF", true, -1}, {"007", true, 7},
        // refused
        {"", false, 0}, {"   ", false, 0}, {"+", false, 0}, {"-", false, 0}, {"$", false, 0},
        {"+-1", false, 0}, {"1 ", false, 0}, {"1x", false, 0}, {"\t1", false, 0},
        {"- 1", false, 0}, {"$G", false, 0}, {"1$", false, 0}, {"1.0", false, 0},
        {"2147483648", false, 0}, {"99999999999", false, 0}, {"$100000000", false, 0},
    };
    for (const Case& c : cases) {
        ParsedInt r = ParseInt(V(c.Text));
        EXPECT_EQ(r.Ok, c.Ok) << '"' << c.Text << '"';
        EXPECT_EQ(r.Value, c.Value) << '"' << c.Text << '"';
    }
}

TEST(TakePiece, CutsAtSeparatorToFiveCharacters)
{
    struct Case { const char* Rest; const char* Piece; const char* Left; };
    const Case cases[] = {
        {"1234567:8", "12345", "8"}, {"123456:8", "12345", "8"}, {"", "0", ""},
        {"12:31:90", "12", "31:90"}, {":5", "0", "5"}, {"90", "90", ""}, {"1234567", "12345", ""},
    };
    for (const Case& c : cases) {
        Str rest;
        Assign(rest, c.Rest);
        EXPECT_EQ(S(TakeTimePiece(rest)), c.Piece) << c.Rest;
        EXPECT_EQ(S(rest), c.Left) << c.Rest;
    }

    Str rest;
    Assign(rest, "1:");
    TakeTimePiece(rest);
    EXPECT_EQ(S(TakeTimePiece(rest)), "0");
    EXPECT_EQ(S(TakeTimePiece(rest)), "0");

    Assign(rest, "08:15/2");
    EXPECT_EQ(S(TakeTimePiece(rest)), "08");
    EXPECT_EQ(S(TakeTimePiece(rest)), "15/2");
    EXPECT_EQ(S(rest), "");
}

// One reading at fixed places, one calendar rule on the year in full.
TEST(ReadDate, Table)
{
    struct Case { const char* Text; int16_t Month, Day, Year; };  // Month 0: refused
    const Case cases[] = {
        {"12/31/99", 12, 31, 1999}, {"02/29/92", 2, 29, 1992}, {"02/29/91", 0, 0, 0},
        {"02/30/92", 0, 0, 0}, {"04/31/90", 0, 0, 0}, {"13/01/90", 0, 0, 0},
        {"00/10/90", 0, 0, 0}, {"01/00/90", 0, 0, 0}, {"01/32/90", 0, 0, 0},
        {"06/31/90", 0, 0, 0}, {"11/30/90", 11, 30, 1990}, {"02/28/91", 2, 28, 1991},
        // Separators: "/" or "-" in any mix, at the third and sixth character only.
        {"01-15-90", 1, 15, 1990}, {"12/31-90", 12, 31, 1990}, {"1/1/90", 0, 0, 0},
        {"012-1/90", 0, 0, 0}, {"07-$19-0", 0, 0, 0}, {"02/29", 0, 0, 0}, {"", 0, 0, 0},
        {"TODAYBAC", 0, 0, 0}, {"01/01/x", 0, 0, 0},
        // Each field as ParseInt reads it; a negative year is none.
        {"$C/01/90", 12, 1, 1990}, {"+1/+1/+9", 1, 1, 2009}, {"06/01/9", 6, 1, 2009},
        {"02/29/$4", 2, 29, 2004}, {"02/29/$3", 0, 0, 0}, {"02/29/-1", 0, 0, 0},
        {"06/01/$7C4", 6, 1, 1988},
        // Two digits: 80 to 99 are 19YY, below 80 20YY; leap years of the year in full.
        {"12/31/79", 12, 31, 2079}, {"01/01/80", 1, 1, 1980}, {"02/29/00", 2, 29, 2000},
        {"02/29/79", 0, 0, 0}, {"02/29/80", 2, 29, 1980},
        // Four digits in 10 characters, 1980 to 2107; any other length of year is refused.
        {"06/01/2025", 6, 1, 2025}, {"02/29/2000", 2, 29, 2000}, {"02/29/2100", 0, 0, 0},
        {"02/28/2100", 2, 28, 2100}, {"02/29/1900", 0, 0, 0}, {"02/29/2104", 2, 29, 2104},
        {"02/29/1980", 2, 29, 1980}, {"06/01/1979", 0, 0, 0}, {"06/01/2108", 0, 0, 0},
        {"06/01/199", 0, 0, 0}, {"06/01/20251", 0, 0, 0},
    };
    for (const Case& c : cases) {
        DateFields f{0, 0, 0};
        bool ok = ReadDate(V(c.Text), f);
        EXPECT_EQ(ok, c.Month != 0) << '"' << c.Text << '"';
        if (ok)
            EXPECT_TRUE(f.Month == c.Month && f.Day == c.Day && f.Year == c.Year)
                << '"' << c.Text << "\" read as " << f.Month << "/" << f.Day << "/" << f.Year;
    }
}

TEST(ReadTime, Table)
{
    struct Case { const char* Text; bool Valid; };
    const Case cases[] = {
        {"01:23:00:00", true}, {"23:59:59:99", true}, {"24:00:00:00", false},
        {"00:60:00:00", false}, {"00:00:60:00", false}, {"00:00:00:100", false},
        {"11:30P:00:00", true}, {"12:00P:00:00", true}, {"12:00A:00:00", true},
        {"0P", true}, {"13:00P", false}, {"1:00PM", false}, {"p1:00", true}, {"12", true},
        {"268:00", false}, {"", true}, {"9:00:00:00", true}, {"NOW:00:00", false},
        {"-1:00", false}, {"11:00A", true}, {"A11P:00", true}, {"12:00AP", true},
        {"25:00:00:00", false}, {"08:15:00:00", true},
    };
    for (const Case& c : cases) {
        TimeFields fields;
        EXPECT_EQ(ReadTime(V(c.Text), fields), c.Valid) << '"' << c.Text << '"';
    }
}

TEST(NextWord, SplitsAtRunsOfBlanksAndControlCharacters)
{
    const char* text = "  BACKUP\t @KEEPUP.DAT \r\"-ex  q\"\x01x ";
    std::vector<std::string> words;
    uint8_t at = 0;
    for (StrView w; (w = NextWord(V(text), at)).Len != 0;)
        words.emplace_back(w.Text, w.Len);
    EXPECT_EQ(words, (std::vector<std::string>{"BACKUP", "@KEEPUP.DAT", "\"-ex", "q\"", "x"}));
    EXPECT_EQ(NextWord(V(text), at).Len, 0) << "nothing past the last word";
}

}  // namespace
