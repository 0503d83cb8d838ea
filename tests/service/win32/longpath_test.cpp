#include "longpath.h"

#include <wctype.h>

#include <gtest/gtest.h>

#include "fixture.h"

namespace {

TEST(LongPath, EveryFormBecomesTheApisOwn)
{
    struct Case {
        const wchar_t* Path;
        const wchar_t* Base;
        const wchar_t* Long;
    } cases[] = {
        {L"C:\\dir\\file.txt", L"D:\\x", L"\\\\?\\C:\\dir\\file.txt"},
        {L"c:/dir//sub/", L"D:\\x", L"\\\\?\\C:\\dir\\sub"},
        {L"C:\\", L"D:\\x", L"\\\\?\\C:\\"},
        {L"C:\\a\\.\\b\\..\\c", L"D:\\x", L"\\\\?\\C:\\a\\c"},
        {L"C:\\..\\..\\a", L"D:\\x", L"\\\\?\\C:\\a"},               // no way above the root
        {L"\\\\server\\share\\dir\\f", L"C:\\x", L"\\\\?\\UNC\\server\\share\\dir\\f"},
        {L"//server/share", L"C:\\x", L"\\\\?\\UNC\\server\\share\\"},
        {L"\\\\server\\share\\..\\..\\f", L"C:\\x", L"\\\\?\\UNC\\server\\share\\f"},
        {L"\\\\?\\C:\\a\\..\\nul.", L"D:\\x", L"\\\\?\\C:\\a\\..\\nul."},  // taken as it stands
        {L"\\\\.\\pipe\\p", L"D:\\x", L"\\\\.\\pipe\\p"},
        {L"sub\\file", L"C:\\work", L"\\\\?\\C:\\work\\sub\\file"},
        {L"..\\other", L"C:\\work\\here", L"\\\\?\\C:\\work\\other"},
        {L"\\top", L"C:\\work\\here", L"\\\\?\\C:\\top"},
        {L"\\top", L"\\\\server\\share\\dir", L"\\\\?\\UNC\\server\\share\\top"},
        {L"sub", L"\\\\?\\UNC\\server\\share\\dir", L"\\\\?\\UNC\\server\\share\\dir\\sub"},
        {L"sub", L"\\\\?\\C:\\work", L"\\\\?\\C:\\work\\sub"},
        {L"C:sub", L"C:\\work", L"\\\\?\\C:\\work\\sub"},
        {L"c:sub", L"C:\\work", L"\\\\?\\C:\\work\\sub"},
        {L"D:sub", L"C:\\work", L"\\\\?\\D:\\sub"},
        {L"CON", L"C:\\work", L"\\\\?\\C:\\work\\CON"},               // a file, not the device
        {L"name. ", L"C:\\work", L"\\\\?\\C:\\work\\name. "},
        {L"sub", L"work", L""},                                        // no absolute base
        {L"\\\\server", L"C:\\x", L""},                                  // no share
        {L"\\\\server\\", L"C:\\x", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LongPath(c.Path, c.Base), c.Long) << c.Path << " from " << c.Base;
}

// Relative forms count from the process's current directory, "Z:dir" from the one the
// command prompt keeps for drive Z: (its variable "=Z:").
TEST(LongPath, RelativeFormsCountFromTheCurrentDirectories)
{
    TempDir dir;
    wchar_t was[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, was);
    ASSERT_TRUE(SetCurrentDirectoryW(dir.Path().c_str()));
    std::wstring here = LongPath(dir.Path());
    EXPECT_EQ(LongPath(L"sub\\f"), here + L"\\sub\\f");
    EXPECT_EQ(LongPath(L"."), here);
    EXPECT_EQ(LongPath(here.substr(4, 2) + L"sub"), here + L"\\sub");  // this drive's own
    ASSERT_NE(towupper(here[4]), L'Z');
    SetEnvironmentVariableW(L"=Z:", L"Z:\\tmp");
    EXPECT_EQ(LongPath(L"Z:sub"), L"\\\\?\\Z:\\tmp\\sub");
    SetEnvironmentVariableW(L"=Z:", nullptr);
    EXPECT_EQ(LongPath(L"Z:sub"), L"\\\\?\\Z:\\sub");
    SetCurrentDirectoryW(std::wstring(was, n).c_str());
}

// Through the long form a tree deeper than MAX_PATH is made and read, and names that
// Win32 would take for devices or cut are files of their own.
TEST(LongPath, ReachesPastMaxPathAndNamesWin32WouldRead)
{
    TempDir dir;
    std::wstring path = dir.Path();
    for (int level = 0; level < 12; ++level) {
        path += L"\\" + std::wstring(40, wchar_t(L'a' + level));
        ASSERT_TRUE(CreateDirectoryW(LongPath(path).c_str(), nullptr)) << level << " " << GetLastError();
    }
    ASSERT_GT(path.size(), 400u);
    for (const wchar_t* name : {L"deep.txt", L"NUL", L"con.txt", L"dot."}) {
        std::wstring file = path + L"\\" + name;
        ASSERT_TRUE(WriteHostFile(file, "x")) << name;
        EXPECT_EQ(ReadHostFile(file), "x") << name;
        WIN32_FILE_ATTRIBUTE_DATA data;
        ASSERT_TRUE(GetFileAttributesExW(LongPath(file).c_str(), GetFileExInfoStandard, &data)) << name;
        EXPECT_EQ(data.nFileSizeLow, 1u) << name;
    }
}

} // namespace
