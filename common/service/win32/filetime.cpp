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
    SYSTEMTIME system;
    return TzSpecificLocalTimeToSystemTime(nullptr, &local, &system) && SystemTimeToFileTime(&system, &utc);
}
