#include "dosclock.h"

#include "backend.h"

namespace {

constexpr int FirstYear = 1980, LastYear = 2107;

} // namespace

PackedStamp ClampedStamp(const HostDateTime& local)
{
    if (local.Year < FirstYear)
        return PackStamp(DateTime{FirstYear, 1, 1, 0, 0, 0});
    if (local.Year > LastYear)
        return PackStamp(DateTime{LastYear, 12, 31, 23, 59, 58});
    return PackStamp(DateTime{static_cast<uint16_t>(local.Year), local.Month, local.Day, local.Hour, local.Min,
                              local.Sec});
}

DosDate DosGetDate()
{
    CheckBreak();
    HostNow now = HostNowTime();
    return DosDate{now.Local.Year, static_cast<uint8_t>(now.Local.Month), static_cast<uint8_t>(now.Local.Day),
                   now.WeekDay};
}

DosTime DosGetTime()
{
    CheckBreak();
    HostNow now = HostNowTime();
    return DosTime{static_cast<uint8_t>(now.Local.Hour), static_cast<uint8_t>(now.Local.Min),
                   static_cast<uint8_t>(now.Local.Sec), now.Hundredths};
}
