/*
 * Exercises the DOS handle calls on real files: OpenHostFile gives a handle, DosWrite and
 * DosSetFileTime work through it, and DosClose frees it. Results are checked from outside the
 * handle layer, with ReadHostFile for the bytes and ReadHostDir for size and stamp. The tests also
 * cover refused opens and the reuse of handle numbers.
 */
#include "handles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dirread.h"
#include "dos.h"
#include "fixture.h"
#include "longpath.h"
#include "widetext.h"

namespace {

// A file made, written, stamped and closed through the DOS handles, then read back:
// names Win32 would take for devices are files in a tree, and a path past MAX_PATH
// reaches its file.
TEST(Handles, FilesByAnyNameAndDepth)
{
    TempDir dir;
    std::string deep = HostText(dir.Path());
    // Each level adds 61 characters, a backslash and 60 letters, so six levels add 366 and pass
    // MAX_PATH (260) wherever the temporary directory lies.
    for (int i = 0; i < 6; ++i) {
        deep += "\\" + std::string(60, char('a' + i));
        ASSERT_TRUE(CreateDirectoryW(LongPath(WideText(deep)).c_str(), nullptr)) << i;
    }
    ASSERT_GT(deep.size(), size_t(MAX_PATH));
    const PackedStamp summer = PackStamp({2024, 7, 15, 12, 0, 6});
    for (std::string path : {HostText(dir.Path()) + "\\CON", HostText(dir.Path()) + "\\nul.txt",
                             HostText(dir.Path()) + "\\aux", deep + "\\file.txt"}) {
        DosHandle handle = 0;
        ASSERT_EQ(OpenHostFile(path, HostOpen::CreateNew, handle), 0) << path;
        // Shows that a name such as CON reached a file on disk and not the console.
        EXPECT_FALSE(DosIsCharDevice(handle)) << path;
        EXPECT_EQ(DosWrite(handle, "line\r\n", 6), 0) << path;
        // The stamp is set after the write, since a later write would move the file's time. The
        // close comes next, so the listing below sees the finished file.
        EXPECT_EQ(DosSetFileTime(handle, summer), 0) << path;
        EXPECT_EQ(DosClose(handle), 0) << path;
        EXPECT_EQ(ReadHostFile(WideText(path)), "line\r\n") << path;
        std::vector<HostDirEntry> entries;
        // Splitting at the last backslash gives the directory to list and the name to find in it.
        // For the deep path the parent alone is already longer than MAX_PATH.
        std::string parent = path.substr(0, path.rfind('\\')), name = path.substr(path.rfind('\\') + 1);
        ASSERT_EQ(ReadHostDir(parent, entries), 0) << path;
        auto at = std::find_if(entries.begin(), entries.end(), [&](const HostDirEntry& e) { return e.Name == name; });
        ASSERT_NE(at, entries.end()) << path;
        EXPECT_EQ(at->Time, summer) << path;
        EXPECT_EQ(at->Size, 6u) << path;
        EXPECT_EQ(EraseHostFile(path), 0) << path;
        EXPECT_EQ(ReadHostFile(WideText(path)), "(missing)") << path;
    }
}

// A stamp set through a handle reads back as the same local time, summer and winter,
// at DOS's ends; it stays when the file is closed without a write after it.
TEST(Handles, StampsRoundTrip)
{
    TempDir dir;
    std::string path = HostText(dir.Path()) + "\\stamped";
    ASSERT_TRUE(WriteHostFile(WideText(path), "x"));
    // The last stamp is half an hour after the spring change in Berlin, when clocks go from 02:00
    // to 03:00, so it is a valid summer time and must come back unchanged.
    for (PackedStamp stamp : {PackStamp({2024, 7, 15, 12, 0, 6}), PackStamp({2023, 1, 2, 23, 59, 58}),
                              PackStamp({1980, 1, 1, 0, 0, 0}), PackStamp({2107, 12, 31, 23, 59, 58}),
                              PackStamp({2024, 3, 31, 3, 30, 0})}) {
        DosHandle handle = 0;
        ASSERT_EQ(OpenHostFile(path, HostOpen::Existing, handle), 0);
        EXPECT_EQ(DosSetFileTime(handle, stamp), 0);
        EXPECT_EQ(DosClose(handle), 0);
        std::vector<HostDirEntry> entries;
        ASSERT_EQ(ReadHostDir(HostText(dir.Path()), entries), 0);
        // The directory holds only the stamped file, which makes entries[0] that file.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].Time, stamp) << std::hex << stamp;
    }
}

// What an open refuses, and with which status.
TEST(Handles, Refusals)
{
    TempDir dir;
    std::string base = HostText(dir.Path());
    ASSERT_TRUE(WriteHostFile(WideText(base + "\\there"), "old"));
    ASSERT_TRUE(WriteHostFile(WideText(base + "\\locked"), "keep"));
    ASSERT_TRUE(SetFileAttributesW(LongPath(WideText(base + "\\locked")).c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryW(LongPath(WideText(base + "\\sub")).c_str(), nullptr));
    // Existed is true only where CreateNew met a name already taken. The other refusals expect
    // false, even for "locked" and "sub", which are there.
    struct Case {
        const char* Name;
        HostOpen How;
        uint16_t Status;
        bool Existed;
    } cases[] = {
        {"there", HostOpen::CreateNew, AccessDenied, true},
        {"locked", HostOpen::Existing, AccessDenied, false},
        {"locked", HostOpen::Truncate, AccessDenied, false},
        {"sub", HostOpen::Existing, AccessDenied, false},
        {"sub", HostOpen::CreateNew, AccessDenied, true},
        {"gone", HostOpen::Existing, FileNotFound, false},
        {"gone\\file", HostOpen::CreateNew, PathNotFound, false},
    };
    for (const Case& c : cases) {
        DosHandle handle = 0;
        // Starts as the opposite of the expected value, so the check below passes only if
        // OpenHostFile writes the flag, on refusals too.
        bool existed = !c.Existed;
        uint16_t status = OpenHostFile(base + "\\" + c.Name, c.How, handle, &existed);
        EXPECT_EQ(status, c.Status) << c.Name;
        // Reached only when an expected refusal did not happen; closing keeps the stray handle
        // from holding the file open for the checks that follow.
        if (status == 0)
            DosClose(handle);
        EXPECT_EQ(existed, c.Existed) << c.Name;
    }
    EXPECT_EQ(ReadHostFile(WideText(base + "\\there")), "old");
    // The refused Truncate must not have emptied the file before it failed.
    EXPECT_EQ(ReadHostFile(WideText(base + "\\locked")), "keep");
    EXPECT_EQ(EraseHostFile(base + "\\locked"), AccessDenied);
    EXPECT_EQ(EraseHostFile(base + "\\gone"), FileNotFound);
    // No open in this test handed out 200, so both calls must report a bad handle.
    EXPECT_EQ(DosWrite(200, "x", 1), InvalidHandle);
    EXPECT_EQ(DosClose(200), InvalidHandle);
    SetFileAttributesW(LongPath(WideText(base + "\\locked")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Truncating keeps the file and empties it; the handles freed are given again.
TEST(Handles, TruncateAndReuse)
{
    TempDir dir;
    std::string path = HostText(dir.Path()) + "\\data";
    ASSERT_TRUE(WriteHostFile(WideText(path), "a long first text"));
    DosHandle first = 0, second = 0, again = 0;
    ASSERT_EQ(OpenHostFile(path, HostOpen::Truncate, first), 0);
    // A second open succeeds while the first handle is still open for writing, so the two opens
    // must share the file.
    ASSERT_EQ(OpenHostFile(path, HostOpen::Existing, second), 0);
    EXPECT_NE(first, second);
    // DOS reserves handles 0 to 4 for the standard devices, so a file's handle starts at 5.
    EXPECT_GE(first, 5);
    EXPECT_EQ(DosWrite(first, "new", 3), 0);
    EXPECT_EQ(DosClose(first), 0);
    EXPECT_EQ(DosClose(second), 0);
    // Without the truncation, the three bytes would overwrite only the start and leave "newong
    // first text".
    EXPECT_EQ(ReadHostFile(WideText(path)), "new");
    ASSERT_EQ(OpenHostFile(path, HostOpen::Existing, again), 0);
    // Both numbers are free by now, and the new open gets the one handed out first, not the one
    // freed last.
    EXPECT_EQ(again, first);
    EXPECT_EQ(DosClose(again), 0);
}

} // namespace
