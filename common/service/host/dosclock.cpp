/*
 * Answers the DOS date and time queries from the back-end's local clock, read afresh on each call.
 */
#include "dosclock.h"

#include "backend.h"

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
    // All four fields come from one reading, so they agree with each other.
    return DosTime{static_cast<uint8_t>(now.Local.Hour), static_cast<uint8_t>(now.Local.Min),
                   static_cast<uint8_t>(now.Local.Sec), now.Hundredths};
}
