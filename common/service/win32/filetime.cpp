#include "filetime.h"

namespace {

constexpr WORD FirstYear = 1980, LastYear = 2107;

const DateTime FirstStamp = {FirstYear, 1, 1, 0, 0, 0};
const DateTime LastStamp = {LastYear, 12, 31, 23, 59, 58};

} // namespace

PackedStamp StampOfFileTime(const FILETIME& utc)
{
    SYSTEMTIME system, local;
    // FileTimeToSystemTime refuses times from 30828 on: such a time is past the last stamp.
    if (!FileTimeToSystemTime(&utc, &system))
        return PackStamp(LastStamp);
    if (system.wYear < FirstYear - 1)
        return PackStamp(FirstStamp);  // before 1979 no zone brings it into 1980
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &system, &local))
        local = system;
    if (local.wYear < FirstYear)
        return PackStamp(FirstStamp);
    if (local.wYear > LastYear)
        return PackStamp(LastStamp);
    return PackStamp(DateTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond});
}

bool FileTimeOfStamp(PackedStamp stamp, FILETIME& utc)
{
    DateTime d = UnpackStamp(stamp);
    SYSTEMTIME local = {};
    local.wYear = d.Year;
    local.wMonth = d.Month;
    local.wDay = d.Day;
    local.wHour = d.Hour;
    local.wMinute = d.Min;
    local.wSecond = d.Sec;
    SYSTEMTIME system, back;
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &system) || !SystemTimeToFileTime(&system, &utc))
        return false;
    // A time the spring change skips (02:30 where clocks go from 02:00 to 03:00) is
    // the moment it names in standard time, as Linux's mktime takes it: 03:30 summer
    // time. Windows gives another moment, whose local time is off by the difference.
    FILETIME wanted, got;
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &system, &back) || !SystemTimeToFileTime(&local, &wanted)
        || !SystemTimeToFileTime(&back, &got))
        return true;
    ULARGE_INTEGER at = {{utc.dwLowDateTime, utc.dwHighDateTime}};
    at.QuadPart += ULARGE_INTEGER{{wanted.dwLowDateTime, wanted.dwHighDateTime}}.QuadPart
                   - ULARGE_INTEGER{{got.dwLowDateTime, got.dwHighDateTime}}.QuadPart;
    utc = {at.LowPart, at.HighPart};
    return true;
}
