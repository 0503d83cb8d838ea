// The text helpers on any text and any numbers, each against a plain reference built
// from the rules themselves: ParseInt, TakeTimePiece, ReadDate, ReadTime, UpperStr;
// ZeroPad, LongStr and the hexadecimal forms.
// Input: the text (cut to 255 characters); its first 9 bytes also give two 32-bit
// numbers and a width.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "text.h"

namespace {

// Expands to code that reads a std::string named text in the calling function, and the trap makes
// the fuzzer keep the input as a crash.
#define CHECK(cond)                                                                      \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            fprintf(stderr, "invariant failed: %s\n  text [%s]\n", #cond, text.c_str()); \
            __builtin_trap();                                                            \
        }                                                                                \
    } while (0)

// The view borrows the characters of s, so s must outlive it. The length is one byte: 255
// characters are the most it can describe.
StrView ViewOf(const std::string& s) { return StrView{s.data(), uint8_t(s.size())}; }
template <uint8_t N>
std::string Text(const ShortStr<N>& s) { return std::string(s.Text, s.Len); }
Str StrOf(const std::string& s)
{
    Str r;
    Assign(r, ViewOf(s));
    return r;
}

struct Number {
    int16_t Value;
    bool Ok;
};

int Digit(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Blanks, a sign, "$" for hexadecimal, digits and nothing else; below 2^31 decimal, at
// most 32 bits hexadecimal; the low 16 bits of the (negated) value.
Number ReferenceParse(const std::string& s)
{
    size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos)
        return {0, false};
    bool negative = s[i] == '-';
    if (s[i] == '+' || s[i] == '-')
        ++i;
    bool hex = i < s.size() && s[i] == '$';
    if (hex)
        ++i;
    // A sign or "$" with no digit behind it is no number.
    if (i == s.size())
        return {0, false};
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        int d = Digit(s[i], hex);
        if (d < 0)
            return {0, false};
        value = value * (hex ? 16 : 10) + uint64_t(d);
        // Tested after each digit, so value stays within 32 bits before the next multiplication
        // and cannot overflow 64. The sign plays no part: "-2147483648" is refused, while
        // "$FFFFFFFF" passes and gives -1.
        if (value > (hex ? 0xFFFFFFFFu : 0x7FFFFFFFu))
            return {0, false};
    }
    // Unsigned negation wraps instead of overflowing. Only the low 16 bits survive: "65537" gives
    // 1 and "40000" gives -25536.
    uint32_t low = negative ? 0u - uint32_t(value) : uint32_t(value);
    return {int16_t(uint16_t(low)), true};
}

// Cuts one piece off rest and keeps at most 5 characters of it: "1234567:8" gives "12345" and
// leaves "8". An empty piece counts as "0".
std::string ReferencePiece(std::string& rest, char separator)
{
    size_t at = rest.find(separator);
    std::string piece = rest.substr(0, at < 5 ? at : 5);
    rest = at == std::string::npos ? "" : rest.substr(at + 1);
    return piece.empty() ? "0" : piece;
}

// MM?DD?YY (7 or 8 characters) or MM?DD?YYYY (10), "?" a "/" or "-"; the year in full.
int ReferenceDate(const std::string& text)
{
    bool longYear = text.size() == 10;
    if (text.size() < 7 || (text.size() > 8 && !longYear))
        return 0;
    for (size_t at : {2, 5})
        if (text[at] != '/' && text[at] != '-')
            return 0;
    // The fields follow the number rules too, so " 1" and "$C" are valid months.
    Number month = ReferenceParse(text.substr(0, 2));
    Number day = ReferenceParse(text.substr(3, 2));
    Number year = ReferenceParse(text.substr(6));
    if (!month.Ok || !day.Ok || !year.Ok || month.Value < 1 || month.Value > 12)
        return 0;
    int full = year.Value;
    if (longYear ? full < 1980 || full > 2107 : full < 0 || full > 99)
        return 0;
    // Two-digit years cover 1980 to 2079: 80 becomes 1980 and 79 becomes 2079.
    if (!longYear)
        full += full < 80 ? 2000 : 1900;
    // February has 29 days here, and the leap test below refuses the 29th in other years, such as
    // 02/29/2100.
    static const int Days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = full % 4 == 0 && (full % 100 != 0 || full % 400 == 0);
    if (day.Value < 1 || day.Value > Days[month.Value - 1] ||
        (month.Value == 2 && day.Value == 29 && !leap))
        return 0;
    // Accepted years lie in 1980 to 2107, so 0 is free to mean a refused date.
    return full;
}

bool ReferenceTime(std::string work)
{
    for (char& c : work)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    // Only the letter goes, wherever it stands, and not an "M": "5P" is read as 5, but "5PM"
    // leaves "5M" and fails.
    size_t a = work.find('A');
    if (a != std::string::npos)
        work.erase(a, 1);
    size_t p = work.find('P');
    if (p != std::string::npos)
        work.erase(p, 1);
    // Hour, minute, second and hundredths. Once the text is used up the pieces are "0", so "7"
    // means 7:00:00.00.
    Number f[4];
    for (Number& n : f) {
        n = ReferenceParse(ReferencePiece(work, ':'));
        if (!n.Ok)
            return false;
    }
    // "5P" gives 17 and "12P" stays 12, while "13P" gives 25 and is refused.
    int hour = f[0].Value + (p != std::string::npos && f[0].Value != 12 ? 12 : 0);
    return hour >= 0 && hour <= 23 && f[1].Value >= 0 && f[1].Value <= 59 && f[2].Value >= 0 &&
           f[2].Value <= 59 && f[3].Value >= 0 && f[3].Value <= 99;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size < 255 ? size : 255);

    ParsedInt parsed = ParseInt(ViewOf(text));
    Number expected = ReferenceParse(text);
    // A refused number must come back as 0, not as a partly read value.
    CHECK(parsed.Ok || parsed.Value == 0);
    CHECK(parsed.Ok == expected.Ok && parsed.Value == expected.Value);

    Str upper = UpperStr(ViewOf(text));
    std::string up = Text(upper);
    // Same length, same text once lowered and no small letter left: together these allow one
    // result only.
    CHECK(up.size() == text.size() && Lower(up) == Lower(text) &&
          up.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos);

    // The cutters always shorten what is left, so the validators' loops end.
    {
        Str rest = StrOf(text);
        std::string reference = text;
        // Each round removes at least one character, so size rounds empty the text. The extra one
        // checks that an empty rest still gives "0".
        for (size_t n = 0; n <= text.size() + 1; ++n) {
            uint8_t before = rest.Len;
            ShortStr<5> piece = TakeTimePiece(rest);
            CHECK(piece.Len >= 1 && Text(piece) == ReferencePiece(reference, ':'));
            CHECK(Text(rest) == reference && (before == 0 || rest.Len < before));
            if (before == 0)
                break;
        }
        CHECK(rest.Len == 0);
    }

    DateFields fields{0, 0, 0};
    bool date = ReadDate(ViewOf(text), fields);
    CHECK(date == (ReferenceDate(text) != 0) && (!date || fields.Year == ReferenceDate(text)));
    TimeFields typed, lower;
    bool time = ReadTime(ViewOf(text), typed);
    CHECK(time == ReferenceTime(text) && time == ReadTime(ViewOf(Lower(text)), lower));

    // Numbers from the first bytes.
    unsigned char raw[9] = {};
    // Bytes missing from a short input stay 0.
    for (size_t i = 0; i < sizeof raw && i < size; ++i)
        raw[i] = data[i];
    uint32_t a = uint32_t(raw[0]) | uint32_t(raw[1]) << 8 | uint32_t(raw[2]) << 16 | uint32_t(raw[3]) << 24;
    uint32_t b = uint32_t(raw[4]) | uint32_t(raw[5]) << 8 | uint32_t(raw[6]) << 16 | uint32_t(raw[7]) << 24;
    uint8_t width = raw[8];

    std::string ha = Text(HexWord(uint16_t(a))), hb = Text(HexWord(uint16_t(b)));
    CHECK(ha.size() == 4 && ha.find_first_not_of("0123456789ABCDEF") == std::string::npos &&
          strtoul(ha.c_str(), nullptr, 16) == uint16_t(a));
    // Fixed width and capital digits make text order equal number order, as "9" sorts before "A"
    // in ASCII.
    CHECK((ha < hb) == (uint16_t(a) < uint16_t(b)) && (ha == hb) == (uint16_t(a) == uint16_t(b)));
    CHECK(Text(HexByte(uint8_t(a))) == ha.substr(2));

    char buffer[300];
    // The width is a minimum: 12345 at width 3 keeps all five digits. At most 255 characters and
    // the NUL are written.
    snprintf(buffer, sizeof buffer, "%0*u", int(width), unsigned(uint16_t(a)));
    CHECK(Text(ZeroPad(uint16_t(a), width)) == buffer);
    CHECK(Text(LongStr(int32_t(a))) == std::to_string(int32_t(a)));
    return 0;
}
