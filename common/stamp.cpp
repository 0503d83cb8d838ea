#include "stamp.h"

namespace {

constexpr uint16_t BaseYear = 1980;
constexpr unsigned YearShift = 9, MonthShift = 5, HourShift = 11, MinShift = 5;
constexpr uint16_t MonthMask = 0x0F, DayMask = 0x1F, MinMask = 0x3F, SecMask = 0x1F;

} // namespace

PackedStamp PackStamp(const DateTime& t)
{
    uint16_t years = static_cast<uint16_t>(t.Year - BaseYear);
    uint16_t date = static_cast<uint16_t>((years << YearShift)
                                          + (t.Month << MonthShift) + t.Day);
    uint16_t time = static_cast<uint16_t>((t.Hour << HourShift) + (t.Min << MinShift)
                                          + t.Sec / 2);
    return static_cast<PackedStamp>(date) << 16 | time;
}

DateTime UnpackStamp(PackedStamp p)
{
    uint16_t date = static_cast<uint16_t>(p >> 16);
    uint16_t time = static_cast<uint16_t>(p);
    DateTime t;
    t.Year = static_cast<uint16_t>((date >> YearShift) + BaseYear);
    t.Month = (date >> MonthShift) & MonthMask;
    t.Day = date & DayMask;
    t.Hour = time >> HourShift;
    t.Min = (time >> MinShift) & MinMask;
    t.Sec = static_cast<uint16_t>((time & SecMask) * 2);
    return t;
}
