/*
 * Checks the conversion between UTC FILETIME values and packed DOS stamps in local time, in both
 * directions. FileTimeOf builds the UTC side and StampOf the local side. The expected values hold
 * only in the Berlin time zone, so under another TZ setting the tests fail.
 */
#include "filetime.h"

#include <gtest/gtest.h>

namespace {

FILETIME FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD min, WORD sec)
{
    SYSTEMTIME st = {};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = min;
    st.wSecond = sec;
    // Zeroed first, so a date that SystemTimeToFileTime refuses yields the zero FILETIME instead
    // of stray memory.
    FILETIME ft = {};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

PackedStamp StampOf(const DateTime& d) { return PackStamp(d); }

// The tests run with TZ=Europe/Berlin: UTC+1 in winter, UTC+2 in summer. A summer
// file's stamp is its summer local time whatever the season today.
TEST(FileTime, StampsAreTheLocalTimeOfTheFilesOwnDate)
{
    // The clamp applies to local time, not UTC. 23:30 UTC on 1979-12-31 is already 00:30 in 1980
    // and is kept, while 22:59:58 UTC is 23:59:58 in 1979 and moves up to the first stamp.
    struct Case {
        FILETIME Utc;
        DateTime Local;
    } cases[] = {
        {FileTimeOf(2024, 1, 15, 10, 0, 0), {2024, 1, 15, 11, 0, 0}},
        {FileTimeOf(2024, 7, 15, 10, 0, 0), {2024, 7, 15, 12, 0, 0}},
        {FileTimeOf(2024, 7, 15, 10, 0, 7), {2024, 7, 15, 12, 0, 6}},       // odd second cut
        {FileTimeOf(1999, 12, 31, 23, 30, 0), {2000, 1, 1, 0, 30, 0}},
        {FileTimeOf(1979, 12, 31, 23, 30, 0), {1980, 1, 1, 0, 30, 0}},      // 1980 in Berlin
        {FileTimeOf(1979, 12, 31, 22, 59, 58), {1980, 1, 1, 0, 0, 0}},      // clamped
        {FileTimeOf(1970, 1, 1, 0, 0, 0), {1980, 1, 1, 0, 0, 0}},
        {FileTimeOf(1601, 1, 1, 0, 0, 0), {1980, 1, 1, 0, 0, 0}},
        {FileTimeOf(2107, 12, 31, 22, 59, 59), {2107, 12, 31, 23, 59, 58}},
        {FileTimeOf(2107, 12, 31, 23, 0, 0), {2107, 12, 31, 23, 59, 58}},   // 2108 locally
        {FileTimeOf(3000, 1, 1, 0, 0, 0), {2107, 12, 31, 23, 59, 58}},
        {FILETIME{0xFFFFFFFF, 0xFFFFFFFF}, {2107, 12, 31, 23, 59, 58}},
    };
    for (const Case& c : cases) {
        PackedStamp want = StampOf(c.Local), got = StampOfFileTime(c.Utc);
        DateTime g = UnpackStamp(got);
        EXPECT_EQ(got, want) << c.Local.Year << "-" << c.Local.Month << "-" << c.Local.Day << " "
                             << c.Local.Hour << ":" << c.Local.Min << ":" << c.Local.Sec << " got "
                             << g.Year << "-" << g.Month << "-" << g.Day << " " << g.Hour << ":" << g.Min
                             << ":" << g.Sec;
    }
}

TEST(FileTime, AStampSetIsReadBackAsItWas)
{
    // All seconds here are even, since a stamp counts them in steps of two and an odd one could
    // not come back unchanged.
    const DateTime stamps[] = {
        {1980, 1, 1, 0, 0, 0}, {2024, 1, 15, 11, 0, 0}, {2024, 7, 15, 12, 0, 6},
        {2026, 12, 25, 13, 14, 58}, {2107, 12, 31, 23, 59, 58},
    };
    for (const DateTime& d : stamps) {
        FILETIME ft;
        ASSERT_TRUE(FileTimeOfStamp(StampOf(d), ft)) << d.Year;
        EXPECT_EQ(StampOfFileTime(ft), StampOf(d)) << d.Year << "-" << d.Month;
    }
    // A round trip alone would still pass if both directions were wrong by the same offset, so one
    // value is pinned to UTC: 12:00 in July is 10:00 UTC.
    FILETIME summer;
    ASSERT_TRUE(FileTimeOfStamp(StampOf({2024, 7, 15, 12, 0, 0}), summer));
    FILETIME utc = FileTimeOf(2024, 7, 15, 10, 0, 0);
    EXPECT_EQ(summer.dwLowDateTime, utc.dwLowDateTime);
    EXPECT_EQ(summer.dwHighDateTime, utc.dwHighDateTime);
}

// A local time that the spring change skips names the moment it would be in standard
// time, as Linux's mktime takes it: 02:30 on 2024-03-31 is 01:30 UTC, 03:30 summer time.
TEST(FileTime, ATimeTheSpringChangeSkips)
{
    FILETIME ft;
    ASSERT_TRUE(FileTimeOfStamp(StampOf({2024, 3, 31, 2, 30, 0}), ft));
    FILETIME utc = FileTimeOf(2024, 3, 31, 1, 30, 0);
    EXPECT_EQ(ft.dwLowDateTime, utc.dwLowDateTime);
    EXPECT_EQ(ft.dwHighDateTime, utc.dwHighDateTime);
    // The stamp read back differs from the one set: 01:30 UTC falls after the change, at UTC+2,
    // and so reads as 03:30.
    EXPECT_EQ(StampOfFileTime(ft), StampOf({2024, 3, 31, 3, 30, 0}));
}

} // namespace
