// The clock's rules on every host: a host time as a DOS stamp, clamped to what a stamp
// holds, and DOS's date and time now (over HostNowTime, backend.h). The host's own
// conversions (local time of a host time, the host time of a stamp) are the back-end's.
#pragma once

#include "dos.h"

// A local date and time as the host's calendar gives it, its year unbounded.
struct HostDateTime {
    int64_t Year;
    uint16_t Month, Day, Hour, Min, Sec;
};
// Its stamp; one a stamp cannot hold is clamped to the first (1980-01-01 00:00:00) or
// the last (2107-12-31 23:59:58) stamp.
PackedStamp ClampedStamp(const HostDateTime& local);
