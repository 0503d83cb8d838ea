// The text helpers on any text and any numbers, each against a plain reference built
// from the rules themselves: ParseInt, TakeDatePiece and TakeTimePiece, ValidDate,
// ValidTime, UpperStr; ZeroPad, LongStr and the hexadecimal forms.
// Input: the text (cut to 255 characters); its first 9 bytes also give two 32-bit
// numbers and a width.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "text.h"

namespace {

#define CHECK(cond)                                                                      \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            fprintf(stderr, "invariant failed: %s\n  text [%s]\n", #cond, text.c_str()); \
            __builtin_trap();                                                            \
        }                                                                                \
    } while (0)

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
    if (i == s.size())
        return {0, false};
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        int d = Digit(s[i], hex);
        if (d < 0)
            return {0, false};
        value = value * (hex ? 16 : 10) + uint64_t(d);
        if (value > (hex ? 0xFFFFFFFFu : 0x7FFFFFFFu))
            return {0, false};
    }
    uint32_t low = negative ? 0u - uint32_t(value) : uint32_t(value);
    return {int16_t(uint16_t(low)), true};
}

std::string ReferencePiece(std::string& rest, char separator)
{
    size_t at = rest.find(separator);
    std::string piece = rest.substr(0, at < 5 ? at : 5);
    rest = at == std::string::npos ? "" : rest.substr(at + 1);
    return piece.empty() ? "0" : piece;
}

bool ReferenceDate(std::string work)
{
    for (char& c : work)
        if (c == '-')
            c = '/';
    Number month = ReferenceParse(ReferencePiece(work, '/'));
    Number day = ReferenceParse(ReferencePiece(work, '/'));
    Number year = ReferenceParse(ReferencePiece(work, '/'));
    if (!month.Ok || !day.Ok || !year.Ok || month.Value < 1 || month.Value > 12)
        return false;
    static const int Days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day.Value < 1 || day.Value > Days[month.Value - 1])
        return false;
    return month.Value != 2 || day.Value <= 28 || uint16_t(year.Value + 1900) % 4 == 0;
}

bool ReferenceTime(std::string work)
{
    for (char& c : work)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    size_t a = work.find('A');
    if (a != std::string::npos)
        work.erase(a, 1);
    size_t p = work.find('P');
    if (p != std::string::npos)
        work.erase(p, 1);
    Number f[4];
    for (Number& n : f) {
        n = ReferenceParse(ReferencePiece(work, ':'));
        if (!n.Ok)
            return false;
    }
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
    CHECK(parsed.Ok || parsed.Value == 0);
    CHECK(parsed.Ok == expected.Ok && parsed.Value == expected.Value);

    Str upper = UpperStr(ViewOf(text));
    std::string up = Text(upper);
    CHECK(up.size() == text.size() && Lower(up) == Lower(text) &&
          up.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos);

    // The cutters always shorten what is left, so the validators' loops end.
    for (char separator : {'/', ':'}) {
        Str rest = StrOf(text);
        std::string reference = text;
        for (size_t n = 0; n <= text.size() + 1; ++n) {
            uint8_t before = rest.Len;
            ShortStr<5> piece = separator == '/' ? TakeDatePiece(rest) : TakeTimePiece(rest);
            CHECK(piece.Len >= 1 && Text(piece) == ReferencePiece(reference, separator));
            CHECK(Text(rest) == reference && (before == 0 || rest.Len < before));
            if (before == 0)
                break;
        }
        CHECK(rest.Len == 0);
    }

    bool date = ValidDate(ViewOf(text));
    CHECK(date == ReferenceDate(text));
    bool time = ValidTime(ViewOf(text));
    CHECK(time == ReferenceTime(text) && time == ValidTime(ViewOf(Lower(text))));

    // Numbers from the first bytes.
    unsigned char raw[9] = {};
    for (size_t i = 0; i < sizeof raw && i < size; ++i)
        raw[i] = data[i];
    uint32_t a = uint32_t(raw[0]) | uint32_t(raw[1]) << 8 | uint32_t(raw[2]) << 16 | uint32_t(raw[3]) << 24;
    uint32_t b = uint32_t(raw[4]) | uint32_t(raw[5]) << 8 | uint32_t(raw[6]) << 16 | uint32_t(raw[7]) << 24;
    uint8_t width = raw[8];

    std::string ha = Text(HexLong(a)), hb = Text(HexLong(b));
    CHECK(ha.size() == 8 && ha.find_first_not_of("0123456789ABCDEF") == std::string::npos &&
          strtoul(ha.c_str(), nullptr, 16) == a);
    CHECK((ha < hb) == (a < b) && (ha == hb) == (a == b));
    CHECK(Text(HexWord(uint16_t(a))) == ha.substr(4) && Text(HexByte(uint8_t(a))) == ha.substr(6));

    char buffer[300];
    snprintf(buffer, sizeof buffer, "%0*u", int(width), unsigned(uint16_t(a)));
    CHECK(Text(ZeroPad(uint16_t(a), width)) == buffer);
    CHECK(Text(LongStr(int32_t(a))) == std::to_string(int32_t(a)));
    return 0;
}
