/*
 * Checks how DosAttributes folds a Win32 attribute mask into the DOS attribute byte. A table of
 * masks built by hand covers the combinations, and a second test feeds it what GetFileAttributesW
 * returns for a file and a directory made on disk.
 */
#include "attributes.h"

#include <gtest/gtest.h>

#include "dos.h"
#include "fixture.h"

namespace {

TEST(Attributes, Win32BitsAsDosSeesThem)
{
    // A plain file gets AttrArchive whether or not Win32 sets its archive bit, and a directory
    // drops the read-only bit but keeps hidden. A reparse point loses both the directory and the
    // read-only bit.
    struct Case {
        DWORD Win32;
        uint8_t Dos;
    } cases[] = {
        {FILE_ATTRIBUTE_NORMAL, AttrArchive},
        {FILE_ATTRIBUTE_ARCHIVE, AttrArchive},
        {FILE_ATTRIBUTE_READONLY, AttrArchive | AttrReadOnly},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, AttrArchive | AttrHidden | AttrSystem},
        {FILE_ATTRIBUTE_DIRECTORY, AttrDirectory},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, AttrDirectory},  // a customised folder
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, AttrDirectory | AttrHidden},
        // Links and junctions: system entries, never directories to enter.
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, AttrSystem},
        {FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY, AttrSystem},
        {FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_HIDDEN, AttrSystem | AttrHidden},
        {FILE_ATTRIBUTE_DEVICE, AttrSystem},
        {FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_COMPRESSED, AttrArchive},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DosAttributes(c.Win32), c.Dos) << std::hex << c.Win32;
}

// The bits as the file system holds them for real files and directories.
TEST(Attributes, ComeFromTheFileSystem)
{
    TempDir dir;
    std::wstring file = dir.Path() + L"\\f.txt", sub = dir.Path() + L"\\sub";
    ASSERT_TRUE(WriteHostFile(file, "x"));
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    // This call replaces the whole mask, so the archive bit is not among those set; the
    // AttrArchive expected below comes from DosAttributes.
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(DosAttributes(GetFileAttributesW(file.c_str())), AttrArchive | AttrReadOnly | AttrHidden);
    EXPECT_EQ(DosAttributes(GetFileAttributesW(sub.c_str())), AttrDirectory);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace
