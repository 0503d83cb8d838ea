// DOS directory-entry stamps: the date and time of a file packed into two 16-bit words.
//
//   date word (high half): bits 15-9 year - 1980 | bits 8-5 month | bits 4-0 day
//   time word (low half):  bits 15-11 hour | bits 10-5 minute | bits 4-0 second / 2
//
// The date word is the high half, so stamps order as unsigned 32-bit numbers.
#pragma once

#include <stdint.h>

struct DateTime {
    uint16_t Year, Month, Day, Hour, Min, Sec;
};

using PackedStamp = uint32_t;

// Each word is computed modulo 65536, so a year before 1980 wraps around instead of
// failing: nothing here checks a date, and what is packed is the caller's affair.
PackedStamp PackStamp(const DateTime& t);
DateTime UnpackStamp(PackedStamp p);
