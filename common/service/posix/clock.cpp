#include "clock.h"

#include "backend.h"
#include "dosclock.h"

namespace {

// The last stamp turned into a host time. REDATER sets one stamp on every file, and
// mktime reads the TZ variable afresh at every call; the answer is the same while TZ
// is, and TZ is read once per start.
struct {
    bool Valid;
    PackedStamp Stamp;
    time_t Time;
} LastHostTime = {};

struct tm LocalTime(time_t t)
{
    struct tm tm = {};
    localtime_r(&t, &tm);
    return tm;
}

} // namespace

PackedStamp HostStamp(time_t t)
{
    struct tm tm = LocalTime(t);
    return ClampedStamp(HostDateTime{int64_t(tm.tm_year) + 1900, static_cast<uint16_t>(tm.tm_mon + 1),
                                     static_cast<uint16_t>(tm.tm_mday), static_cast<uint16_t>(tm.tm_hour),
                                     static_cast<uint16_t>(tm.tm_min), static_cast<uint16_t>(tm.tm_sec)});
}

void StartClock()
{
    tzset();
    LastHostTime.Valid = false;
}

time_t HostTime(PackedStamp stamp)
{
    if (LastHostTime.Valid && LastHostTime.Stamp == stamp)
        return LastHostTime.Time;
    DateTime d = UnpackStamp(stamp);
    struct tm tm = {};
    tm.tm_year = d.Year - 1900;
    tm.tm_mon = d.Month - 1;
    tm.tm_mday = d.Day;
    tm.tm_hour = d.Hour;
    tm.tm_min = d.Min;
    tm.tm_sec = d.Sec;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    LastHostTime = {true, stamp, t};
    return t;
}

// clock_gettime(), which libfaketime can move for tests.
HostNow HostNowTime()
{
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm tm = LocalTime(now.tv_sec);
    return HostNow{DateTime{static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint16_t>(tm.tm_mon + 1),
                            static_cast<uint16_t>(tm.tm_mday), static_cast<uint16_t>(tm.tm_hour),
                            static_cast<uint16_t>(tm.tm_min), static_cast<uint16_t>(tm.tm_sec)},
                   static_cast<uint8_t>(tm.tm_wday), static_cast<uint8_t>(now.tv_nsec / 10000000)};
}
