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
// the last (2107-12-31 23:59:58) stamp. Inline: a search makes one per entry.
inline PackedStamp ClampedStamp(const HostDateTime& local)
{
    constexpr int FirstYear = 1980, LastYear = 2107;
    if (local.Year < FirstYear)
        return PackStamp(DateTime{FirstYear, 1, 1, 0, 0, 0});
    if (local.Year > LastYear)
        return PackStamp(DateTime{LastYear, 12, 31, 23, 59, 58});
    return PackStamp(DateTime{static_cast<uint16_t>(local.Year), local.Month, local.Day, local.Hour, local.Min,
                              local.Sec});
}
