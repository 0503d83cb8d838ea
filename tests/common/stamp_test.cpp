// Packing and unpacking the words of a DOS stamp.
#include <gtest/gtest.h>

#include "stamp.h"

namespace {

TEST(StampTest, PacksAndUnpacksTheWords)
{
    struct Case {
        DateTime Time;
        PackedStamp Packed;
    } const cases[] = {
        {{1980, 1, 1, 0, 0, 0}, 0x00210000},
        {{1992, 6, 1, 13, 45, 30}, 0x18C16DAF},
        {{2107, 12, 31, 23, 59, 58}, 0xFF9FBF7D},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackStamp(c.Time), c.Packed);
        DateTime back = UnpackStamp(c.Packed);
        EXPECT_EQ(PackStamp(back), c.Packed);
        EXPECT_EQ(back.Year, c.Time.Year);
        EXPECT_EQ(back.Sec, c.Time.Sec);
    }
    EXPECT_EQ(PackStamp(DateTime{1979, 12, 31, 0, 0, 0}) >> 16, 0xFF9Fu);  // wraps
    EXPECT_EQ(UnpackStamp(PackStamp(DateTime{1992, 6, 1, 13, 45, 31})).Sec, 30);
}

}  // namespace
