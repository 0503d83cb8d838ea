#include "text.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The last valid day of each month. February allows 29 in every year; whether the
// year is a leap year is a separate test in ReadDate.
constexpr uint8_t MonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Two-digit years from 80 on are 19YY, below 80 they are 20YY.
constexpr int16_t CenturyPivot = 80;
// The years a DOS stamp can hold, the only ones taken with four digits.
constexpr int16_t FirstYear = 1980, LastYear = 2107;

// Digits of an unsigned value, most significant first, into the end of a 20-byte
// buffer; returns the first used position. Long-hand division by 10 over four 16-bit
// limbs, so that no step divides more than 32 bits.
uint8_t Decimal(uint64_t value, char (&digits)[20])
{
    uint16_t limbs[4] = {uint16_t(value >> 48), uint16_t(value >> 32), uint16_t(value >> 16),
                         uint16_t(value)};
    uint8_t at = sizeof digits;
    for (bool more = true; more;) {
        uint32_t rest = 0;
        more = false;
        for (uint16_t& limb : limbs) {
            uint32_t part = rest << 16 | limb;
            limb = uint16_t(part / 10);
            rest = part % 10;
            more = more || limb != 0;
        }
        digits[--at] = char('0' + rest);
    }
    return at;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The next component up to separator: at most 5 characters, "0" when empty.
ShortStr<5> TakePiece(Str& rest, char separator)
{
    ShortStr<5> piece;
    uint8_t at = Pos(separator, View(rest));
    if (at != 0) {
        Assign(piece, Copy(View(rest), 1, at - 1));
        Delete(rest, 1, at);
    } else {
        Assign(piece, View(rest));
        rest.Len = 0;
    }
    if (piece.Len == 0)
        Assign(piece, "0");
    return piece;
}

// Deletes the first occurrence of c; tells whether there was one.
bool DeleteFirst(Str& text, char c)
{
    uint8_t at = Pos(c, View(text));
    if (at != 0)
        Delete(text, at, 1);
    return at != 0;
}

}  // namespace

Str ZeroPad(uint16_t value, uint8_t width)
{
    char digits[20];
    uint8_t at = Decimal(value, digits);
    Str s;
    s.Len = 0;
    for (uint8_t n = sizeof digits - at; n < width; ++n)
        Append(s, '0');
    Append(s, StrView{digits + at, uint8_t(sizeof digits - at)});
    return s;
}

ShortStr<11> LongStr(int32_t value)
{
    // The magnitude of the most negative value only fits unsigned.
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    char digits[20];
    uint8_t at = Decimal(magnitude, digits);
    ShortStr<11> s;
    s.Len = 0;
    if (value < 0)
        Append(s, '-');
    Append(s, StrView{digits + at, uint8_t(sizeof digits - at)});
    return s;
}

ShortStr<20> WideStr(uint64_t value)
{
    char digits[20];
    uint8_t at = Decimal(value, digits);
    ShortStr<20> s;
    Assign(s, StrView{digits + at, uint8_t(sizeof digits - at)});
    return s;
}

ShortStr<2> HexByte(uint8_t value)
{
    return ShortStr<2>{2, {HexDigits[value >> 4], HexDigits[value & 15]}};
}

ShortStr<4> HexWord(uint16_t value)
{
    ShortStr<2> high = HexByte(uint8_t(value >> 8));
    ShortStr<2> low = HexByte(uint8_t(value));
    return ShortStr<4>{4, {high.Text[0], high.Text[1], low.Text[0], low.Text[1]}};
}

Str UpperStr(StrView text)
{
    Str s;
    Assign(s, text);
    for (uint8_t i = 0; i < s.Len; ++i)
        s.Text[i] = UpCase(s.Text[i]);
    return s;
}

ParsedInt ParseInt(StrView text)
{
    constexpr ParsedInt Bad{0, false};
    uint8_t i = 0;
    while (i < text.Len && text.Text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.Len && (text.Text[i] == '+' || text.Text[i] == '-'))
        negative = text.Text[i++] == '-';
    bool hex = i < text.Len && text.Text[i] == '$';
    if (hex)
        ++i;
    if (i == text.Len)
        return Bad;  // no digit at all

    // Accumulated in 32 bits: decimal below 2^31, hexadecimal up to 32 bits wide.
    uint32_t value = 0;
    for (; i < text.Len; ++i) {
        char c = text.Text[i];
        if (hex) {
            int digit = HexValue(c);
            if (digit < 0 || value > 0x0FFFFFFFu)
                return Bad;
            value = value << 4 | uint32_t(digit);
        } else {
            if (c < '0' || c > '9')
                return Bad;
            uint32_t digit = uint32_t(c - '0');
            if (value > (0x7FFFFFFFu - digit) / 10)
                return Bad;
            value = value * 10 + digit;
        }
    }
    if (negative)
        value = 0u - value;
    return ParsedInt{int16_t(uint16_t(value)), true};
}

ShortStr<5> TakeTimePiece(Str& rest) { return TakePiece(rest, ':'); }

bool ReadDate(StrView text, DateFields& fields)
{
    bool longYear = text.Len == LongDateLen;
    if (text.Len < 7 || (text.Len > ShortDateLen && !longYear))
        return false;
    auto separator = [&](uint8_t at) { return text.Text[at] == '/' || text.Text[at] == '-'; };
    if (!separator(2) || !separator(5))
        return false;
    ParsedInt month = ParseInt(Copy(text, 1, 2));
    ParsedInt day = ParseInt(Copy(text, 4, 2));
    ParsedInt year = ParseInt(Copy(text, 7, 4));
    if (!month.Ok || !day.Ok || !year.Ok || month.Value < 1 || month.Value > 12 || day.Value < 1)
        return false;
    int16_t full = year.Value;
    if (longYear) {
        if (full < FirstYear || full > LastYear)
            return false;
    } else {
        if (full < 0 || full > 99)
            return false;
        full = int16_t(full + (full < CenturyPivot ? 2000 : 1900));
    }
    bool leap = full % 4 == 0 && (full % 100 != 0 || full % 400 == 0);
    if (day.Value > MonthDays[month.Value - 1] || (month.Value == 2 && day.Value == 29 && !leap))
        return false;
    fields = DateFields{month.Value, day.Value, full};
    return true;
}

bool ReadTime(StrView text, TimeFields& fields)
{
    Str work = UpperStr(text);
    DeleteFirst(work, 'A');
    bool pm = DeleteFirst(work, 'P');
    ParsedInt hour = ParseInt(View(TakeTimePiece(work)));
    ParsedInt min = ParseInt(View(TakeTimePiece(work)));
    ParsedInt sec = ParseInt(View(TakeTimePiece(work)));
    ParsedInt hundredths = ParseInt(View(TakeTimePiece(work)));
    if (!hour.Ok || !min.Ok || !sec.Ok || !hundredths.Ok)
        return false;
    int32_t h = hour.Value;
    if (pm && h != 12)
        h += 12;  // an "A" changes nothing: 12 stays 12
    if (h < 0 || h > 23 || min.Value < 0 || min.Value > 59 || sec.Value < 0 || sec.Value > 59 ||
        hundredths.Value < 0 || hundredths.Value > 99)
        return false;
    fields = TimeFields{int16_t(h), min.Value};
    return true;
}

StrView NextWord(StrView text, uint8_t& at)
{
    while (at < text.Len && uint8_t(text.Text[at]) <= ' ')
        ++at;
    uint8_t start = at;
    while (at < text.Len && uint8_t(text.Text[at]) > ' ')
        ++at;
    return StrView{text.Text + start, uint8_t(at - start)};
}
