// File times as DOS stamps: the local time that Windows itself shows for the file.
// Explorer shows a file's time with the daylight saving rule of the file's own date;
// FileTimeToLocalFileTime applies the one in force today, so a summer file's time would
// move by an hour each spring and autumn (and "dir" shows it so on old Windows). Stamps
// are read and set by the file's date (SystemTimeToTzSpecificLocalTime and back), which
// is also what Linux's localtime gives the same file. The zone's present rule stands for
// every year: Wine has not the per-year forms (the ...Ex calls), and a rule that moved
// shifts only the hour around its old change days.
//
// DOS holds 1980-01-01 00:00:00 to 2107-12-31 23:59:58 in steps of two seconds: an odd
// second is cut to the even one below, a time outside is clamped to the first or the
// last stamp.
#pragma once

#include <windows.h>

#include "stamp.h"

PackedStamp StampOfFileTime(const FILETIME& utc);
// The file time of a stamp's local time; false when Windows cannot convert it.
bool FileTimeOfStamp(PackedStamp stamp, FILETIME& utc);
