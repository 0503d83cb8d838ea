/*
 * Checks two rules on packed date-and-time stamps: which files IsNewer selects against a lower
 * bound, and how QueueFields lays out a file's name, date, time and size. Both tests walk a table
 * whose stamps are mostly built by Stamp, and label a failure with the case's What. The bound
 * reaches IsNewer through the shared Backup state, not as an argument.
 */
#include <gtest/gtest.h>

#include <string>

#include "dos.h"
#include "backup.h"
#include "newer.h"
#include "parms.h"

namespace {

std::string Text(const Str& s) { return std::string(s.Text, s.Len); }

// Without a time the stamp means midnight. The table also passes month 13 and day 0, so the values
// are not limited to real dates.
PackedStamp Stamp(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0,
                  uint16_t min = 0, uint16_t sec = 0)
{
    return PackStamp(DateTime{year, month, day, hour, min, sec});
}

struct NewerCase {
    const char* What;
    PackedStamp Bound;
    PackedStamp File;
    bool Selected;
};

// The date word holds the year from 1980 in its top 7 bits, so 2043-12-31 is 7F9Fh and 2044-01-01
// is 8021h. A signed comparison would put 2044 first.
const NewerCase NewerCases[] = {
    {"equal stamp", Stamp(1992, 6, 1), Stamp(1992, 6, 1), true},
    {"2 seconds earlier", Stamp(1992, 6, 1), Stamp(1992, 5, 31, 23, 59, 58), false},
    {"2 seconds later", Stamp(1992, 6, 1, 14, 30), Stamp(1992, 6, 1, 14, 30, 2), true},
    {"later time, earlier day", Stamp(1992, 6, 2), Stamp(1992, 6, 1, 23, 59, 58), false},
    {"date word 8000h and up", Stamp(2043, 12, 31, 23, 59, 58), Stamp(2044, 1, 1), true},
    {"below a bound of 8000h", Stamp(2044, 1, 1), Stamp(2043, 12, 31, 23, 59, 58), false},
    {"top of the range", Stamp(2107, 12, 31, 23, 59, 58), 0xFFFFFFFF, true},
    {"zero stamp", Stamp(1980, 1, 1), 0, false},
};

TEST(IsNewer, SelectsStampsAtOrAfterTheBoundAsUnsignedValues)
{
    for (const NewerCase& c : NewerCases) {
        Backup.LowerBound = c.Bound;
        // Cleared, so that only the stamp differs between cases.
        DirEntry entry{};
        entry.Time = c.File;
        EXPECT_EQ(IsNewer(View("C:\\A.TXT"), entry), c.Selected) << c.What;
    }
}

struct FieldsCase {
    const char* What;
    const char* Name;
    PackedStamp Time;
    uint32_t Size;
    const char* Fields;
};

// Names are padded to 12 columns and sizes right-aligned in 7, but a longer size is not cut. The
// year is printed less 1900, so 2000 gives 100; seconds are dropped.
const FieldsCase FieldsCases[] = {
    {"short name", "A.TXT", Stamp(1992, 3, 15, 14, 30, 10), 1234,
     "A.TXT        D:03/15/92  T:14:30  S:   1234"},
    {"12-character name is not padded", "ABCDEFGH.TXT", Stamp(1992, 3, 15), 1,
     "ABCDEFGH.TXT D:03/15/92  T:00:00  S:      1"},
    {"name without extension", "README", Stamp(1991, 12, 1, 9, 5), 99,
     "README       D:12/01/91  T:09:05  S:     99"},
    {"year 1980", "OLD.BAK", Stamp(1980, 1, 1), 7,
     "OLD.BAK      D:01/01/80  T:00:00  S:      7"},
    {"year 2000 has three digits", "Y2K.DOC", Stamp(2000, 1, 5, 23, 59), 0,
     "Y2K.DOC      D:01/05/100  T:23:59  S:      0"},
    {"size of exactly 7 digits", "BIG.DAT", Stamp(1992, 1, 1), 9999999,
     "BIG.DAT      D:01/01/92  T:00:00  S:9999999"},
    {"size wider than 7 columns", "HUGE.DAT", Stamp(1992, 1, 1), 12345678,
     "HUGE.DAT     D:01/01/92  T:00:00  S:12345678"},
    {"month field 13 shown as decoded", "ODD", Stamp(1990, 13, 0), 5,
     "ODD          D:13/00/90  T:00:00  S:      5"},
};

TEST(QueueFields, GivesTheReportLinesFieldsOneByOne)
{
    for (const FieldsCase& c : FieldsCases)
        EXPECT_EQ(Text(QueueFields(View(c.Name), c.Time, c.Size)), c.Fields) << c.What;
}

}  // namespace
