#include <gtest/gtest.h>

#include <string>

#include "zipname.h"
#include "backup.h"

namespace {

template <uint8_t N>
std::string Text(const ShortStr<N>& s) { return std::string(s.Text, s.Len); }

// Always an 8.3 name: the extension is the year's last two digits and Z, in every
// century the clock can show.
TEST(GeneratedZipName, IsMonthDayHourMinuteDotYearZ)
{
    EXPECT_EQ(Text(GeneratedZipName(DosDate{1992, 6, 1, 1}, DosTime{8, 5, 59, 99})),
              "06010805.92Z");
    EXPECT_EQ(Text(GeneratedZipName(DosDate{1999, 12, 31, 5}, DosTime{23, 59, 0, 0})),
              "12312359.99Z");
    EXPECT_EQ(Text(GeneratedZipName(DosDate{2000, 1, 2, 0}, DosTime{0, 0, 0, 0})),
              "01020000.00Z");
    EXPECT_EQ(Text(GeneratedZipName(DosDate{2026, 12, 25, 5}, DosTime{8, 56, 0, 0})),
              "12250856.26Z");
    EXPECT_EQ(Text(GeneratedZipName(DosDate{2107, 12, 31, 6}, DosTime{23, 59, 58, 0})),
              "12312359.07Z");
}

// Eight digits, a dot, two digits and Z: what the clock gives is not fixed here.
bool IsGeneratedName(const std::string& name)
{
    if (name.size() != 12 || name[8] != '.' || name.back() != 'Z')
        return false;
    for (size_t i = 0; i + 1 < name.size(); ++i)
        if (i != 8 && (name[i] < '0' || name[i] > '9'))
            return false;
    return true;
}

std::string Completed(const char* parsed)
{
    Assign(Backup.ZipName, parsed);
    DefaultZipName();
    return Text(Backup.ZipName);
}

TEST(DefaultZipName, GeneratesANameWhenNoneOrOnlyADriveIsGiven)
{
    EXPECT_TRUE(IsGeneratedName(Completed(""))) << Completed("");
    std::string onDrive = Completed("A:");
    EXPECT_EQ(onDrive.substr(0, 2), "A:");
    EXPECT_TRUE(IsGeneratedName(onDrive.substr(2))) << onDrive;
}

TEST(DefaultZipName, KeepsAnyOtherNameAsParsed)
{
    for (const char* name : {"BACKUP", "MYNAME", "A:\\", "B:BACKUP", "::", "A:B", "X"})
        EXPECT_EQ(Completed(name), name);
}

}  // namespace
