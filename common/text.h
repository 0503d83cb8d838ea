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

// Cut the next ":" separated component off rest: at most 5 characters, "0" when empty.
ShortStr<5> TakeTimePiece(Str& rest);

// A date as the /D switch takes it, read once at fixed places: MM/DD/YY in up to 8
// characters (a one-character year as well), or MM/DD/YYYY in exactly 10; "-" may stand
// for either "/". Each field is read by ParseInt ("$C" is 12, "+1" is 1). A two-digit
// year from 80 on is 19YY, below 80 20YY, so that the century turn can be given; four
// digits name the year itself, one a stamp holds (1980 to 2107). The day must be one
// that the month has in that year, leap years by the whole calendar rule.
constexpr uint8_t ShortDateLen = 8, LongDateLen = 10;
struct DateFields {
    int16_t Month, Day, Year;  // the year in full
};
// The hour with PM already added.
struct TimeFields {
    int16_t Hour, Min;
};
// False, and the fields unset, when refused.
bool ReadDate(StrView text, DateFields& fields);
// hours:minutes:seconds:hundredths with an optional A or P, read at the separators.
bool ReadTime(StrView text, TimeFields& fields);

// An unsigned value of up to 64 bits in plain decimal, converted long-hand in 16-bit
// steps (the 16-bit build has no 64-bit division).
ShortStr<20> WideStr(uint64_t value);
