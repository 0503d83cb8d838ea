// Pure text helpers: decimal and hexadecimal numbers, upper-casing, the one rule for
// reading whole numbers, and the date and time validators. None of them fails: a
// validator answers yes or no and the caller decides what follows.
#pragma once

#include <stdint.h>

#include "shortstr.h"

// Value in decimal, "0"-prefixed to at least width characters; never cut.
Str ZeroPad(uint16_t value, uint8_t width);
// A signed 32-bit value in plain decimal ("-12", "0").
ShortStr<11> LongStr(int32_t value);

ShortStr<2> HexByte(uint8_t value);
ShortStr<4> HexWord(uint16_t value);
ShortStr<8> HexLong(uint32_t value);  // fixed width: character order = numeric order

// Letters a to z upper-cased; every other character kept. The one rule for every
// upper-casing of the programs and their back-ends.
constexpr char UpCase(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
Str UpperStr(StrView text);

// The next word of text from at on, and at moved past it; empty when none is left.
// Words are split at every run of characters at or below the space; no quoting.
StrView NextWord(StrView text, uint8_t& at);

struct ParsedInt {
    int16_t Value;  // 0 when not Ok
    bool Ok;
};
// Leading spaces, one optional sign, decimal digits or "$" and hexadecimal digits,
// nothing behind; the low 16 bits of the 32-bit result, read as signed.
ParsedInt ParseInt(StrView text);

// Cut the next "/" (":") separated component off rest: at most 5 characters, "0" when empty.
ShortStr<5> TakeDatePiece(Str& rest);
ShortStr<5> TakeTimePiece(Str& rest);

bool ValidDate(StrView text);  // month/day/year; "-" may stand for "/"
bool ValidTime(StrView text);  // hours:minutes:seconds:hundredths with optional A or P

// The numbers the validators accept, as they read them: the year as typed (not plus
// 1900), the hour with PM already added. False, and the fields unset, when refused.
struct DateFields {
    int16_t Month, Day, Year;
};
struct TimeFields {
    int16_t Hour, Min;
};
bool ReadDate(StrView text, DateFields& fields);
bool ReadTime(StrView text, TimeFields& fields);

// An unsigned value of up to 64 bits in plain decimal, converted long-hand in 16-bit
// steps (the 16-bit build has no 64-bit division).
ShortStr<20> WideStr(uint64_t value);
