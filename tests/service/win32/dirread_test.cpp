/*
 * Checks ReadHostDir against directories built on disk: entries are made, stamped and given
 * attributes, then read in one call and compared by name. The status for a missing path and for a
 * plain file is checked too. SetStamp prepares the times through FileTimeOfStamp, so the expected
 * stamps depend on that conversion as well.
 */
#include "dirread.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dos.h"
#include "filetime.h"
#include "fixture.h"
#include "longpath.h"
#include "widetext.h"

namespace {

// The last write gets the stamp; creation and last access another time, which a read
// must not take for it.
bool SetStamp(const std::wstring& path, PackedStamp stamp, bool directory)
{
    FILETIME ft, other;
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. FILE_WRITE_ATTRIBUTES is
    // all the access that SetFileTime needs.
    HANDLE h = CreateFileW(LongPath(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, directory ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
    bool ok = h != INVALID_HANDLE_VALUE && FileTimeOfStamp(stamp, ft)
              && FileTimeOfStamp(PackStamp({2001, 9, 9, 1, 46, 40}), other) && SetFileTime(h, &other, &other, &ft);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return ok;
}

// One pass gives every entry's name, attributes, size and stamp; names Win32 would
// read as devices, and names past the ANSI code page, come as they are.
TEST(DirRead, EveryEntryWithItsDetails)
{
    TempDir dir;
    const PackedStamp summer = PackStamp({2024, 7, 15, 12, 0, 6}), old = PackStamp({1990, 2, 3, 4, 5, 6});
    struct Made {
        std::string Name;
        std::string Bytes;  // a directory when empty
        DWORD Set;          // attributes set after
        PackedStamp Time;
        uint8_t Attr;
    } made[] = {
        {"readme.txt", "hello\r\n", 0, summer, AttrArchive},
        {"NUL", "x", FILE_ATTRIBUTE_READONLY, old, AttrArchive | AttrReadOnly},
        {"caf\xc3\xa9 \xe6\x97\xa5.TXT", "abc", FILE_ATTRIBUTE_HIDDEN, summer, AttrArchive | AttrHidden},
        {"sub", "", 0, old, AttrDirectory},
    };
    for (const Made& m : made) {
        // LongPath is applied to this path before each direct Win32 call, as a plain path ending
        // in NUL could reach the device instead of a file.
        std::wstring path = dir.Path() + L"\\" + WideText(m.Name);
        if (m.Bytes.empty())
            ASSERT_TRUE(CreateDirectoryW(LongPath(path).c_str(), nullptr)) << m.Name;
        else
            ASSERT_TRUE(WriteHostFile(path, m.Bytes)) << m.Name;
        // The stamp follows the content, because writing the bytes would move the last write time
        // again.
        ASSERT_TRUE(SetStamp(path, m.Time, m.Bytes.empty())) << m.Name;
        if (m.Set != 0)
            ASSERT_TRUE(SetFileAttributesW(LongPath(path).c_str(), m.Set)) << m.Name;
    }
    std::vector<HostDirEntry> entries;
    ASSERT_EQ(ReadHostDir(HostText(dir.Path()), entries), 0);
    // The exact count, four here, also shows that "." and ".." are not reported.
    ASSERT_EQ(entries.size(), sizeof made / sizeof made[0]);
    for (const Made& m : made) {
        auto at = std::find_if(entries.begin(), entries.end(), [&](const HostDirEntry& e) { return e.Name == m.Name; });
        ASSERT_NE(at, entries.end()) << m.Name;
        EXPECT_EQ(at->Attr, m.Attr) << m.Name;
        EXPECT_EQ(at->Size, m.Bytes.size()) << m.Name;
        EXPECT_EQ(at->Time, m.Time) << m.Name;
    }
    for (const Made& m : made)
        if (m.Set != 0)
            SetFileAttributesW(LongPath(dir.Path() + L"\\" + WideText(m.Name)).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(DirRead, EmptyMissingAndNotADirectory)
{
    TempDir dir;
    // Three leftover entries go in, so the empty result shows that the read clears the vector
    // rather than appending to it.
    std::vector<HostDirEntry> entries(3);
    EXPECT_EQ(ReadHostDir(HostText(dir.Path()), entries), 0);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(ReadHostDir(HostText(dir.Path()) + "\\gone", entries), PathNotFound);
    ASSERT_TRUE(WriteHostFile(dir.Path() + L"\\file", "x"));
    // A plain file used as a directory gives the same status as a missing path.
    EXPECT_EQ(ReadHostDir(HostText(dir.Path()) + "\\file", entries), PathNotFound);
}

} // namespace
