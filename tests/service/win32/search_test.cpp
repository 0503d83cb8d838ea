#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "dos.h"
#include "drive.h"
#include "driveview.h"
#include "filetime.h"
#include "fixture.h"
#include "hostpath.h"
#include "longpath.h"
#include "widetext.h"

namespace {

StrView ViewOf(const char* text) { return StrView{text, static_cast<uint8_t>(strlen(text))}; }

// Drive C: over a fresh directory holding a file, a hidden and a system one, a long
// name, a subdirectory with a file, and a read-only file.
class Search : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::wstring d = dir_.Path();
        ASSERT_TRUE(WriteHostFile(d + L"\\b.txt", "bb"));
        ASSERT_TRUE(WriteHostFile(d + L"\\Long File Name.txt", "long"));
        ASSERT_TRUE(WriteHostFile(d + L"\\hidden.txt", "h"));
        ASSERT_TRUE(WriteHostFile(d + L"\\system.sys", "s"));
        ASSERT_TRUE(WriteHostFile(d + L"\\a.txt", "a"));
        ASSERT_TRUE(CreateDirectoryW((d + L"\\sub").c_str(), nullptr));
        ASSERT_TRUE(WriteHostFile(d + L"\\sub\\inner.txt", "inner"));
        ASSERT_TRUE(SetFileAttributesW((d + L"\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(SetFileAttributesW((d + L"\\system.sys").c_str(), FILE_ATTRIBUTE_SYSTEM));
        ASSERT_TRUE(SetFileAttributesW((d + L"\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY));
        std::string root = LayerPath(LongPath(d));
        MapDrive(root, root);
    }
    void TearDown() override
    {
        for (const wchar_t* name : {L"\\hidden.txt", L"\\system.sys", L"\\a.txt"})
            SetFileAttributesW((dir_.Path() + name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // "NAME attr size" of every entry a search gives, in its order; the end's status last.
    std::vector<std::string> Found(const char* pattern, uint8_t attributes)
    {
        std::vector<std::string> found;
        DirEntry entry = {};
        uint16_t status = DosFindFirst(ViewOf(pattern), attributes, entry);
        for (; status == 0; status = DosFindNext(entry))
            found.push_back(std::string(entry.Name.Text, entry.Name.Len) + " " + std::to_string(entry.Attr) + " " +
                            std::to_string(entry.Size));
        found.push_back("end " + std::to_string(status));
        return found;
    }
    TempDir dir_;
};

// Entries come in the order of their DOS names, with the attributes the file system
// gives; hidden, system and directory entries only when asked for; "." and ".." in a
// subdirectory only.
TEST_F(Search, EntriesInTheOrderOfTheirDosNames)
{
    EXPECT_EQ(Found("C:\\*.*", 0), (std::vector<std::string>{"A.TXT 33 1", "B.TXT 32 2", "LONGFI~1.TXT 32 4", "end 18"}));
    EXPECT_EQ(Found("C:\\*.*", AttrAny),
              (std::vector<std::string>{"A.TXT 33 1", "B.TXT 32 2", "HIDDEN.TXT 34 1", "LONGFI~1.TXT 32 4", "SUB 16 0",
                                        "SYSTEM.SYS 36 1", "end 18"}));
    EXPECT_EQ(Found("C:\\SUB\\*.*", AttrDirectory),
              (std::vector<std::string>{". 16 0", ".. 16 0", "INNER.TXT 32 5", "end 18"}));
    EXPECT_EQ(Found("C:\\?.TXT", 0), (std::vector<std::string>{"A.TXT 33 1", "B.TXT 32 2", "end 18"}));
    EXPECT_EQ(Found("C:\\*.DOC", 0), (std::vector<std::string>{"end 2"}));
    EXPECT_EQ(Found("C:\\GONE\\*.*", 0), (std::vector<std::string>{"end 3"}));
    EXPECT_EQ(Found("C:\\SUB\\", 0), (std::vector<std::string>{"end 3"}));
}

// A search by names completes an entry when asked, afresh: an entry gone since its
// directory was read is passed over.
TEST_F(Search, DetailsAskedAgainOfASearchByNames)
{
    DirEntry entry = {};
    ASSERT_EQ(DosFindFirst(ViewOf("C:\\B.TXT"), 0, entry, FindFields::NameFirst), 0);
    ASSERT_TRUE(WriteHostFile(dir_.Path() + L"\\b.txt", "longer now"));
    EXPECT_TRUE(DosFindDetails(entry));
    EXPECT_EQ(entry.Size, 10u);
    ASSERT_EQ(DosFindFirst(ViewOf("C:\\B.TXT"), 0, entry, FindFields::NameFirst), 0);
    ASSERT_TRUE(DeleteFileW((dir_.Path() + L"\\b.txt").c_str()));
    EXPECT_FALSE(DosFindDetails(entry));
}

// The archiver's view of an entry by its DOS path: the C runtime's stat of it, a
// read-only file without write bits, the last write as its time.
TEST_F(Search, TheArchiversStatOfAnEntry)
{
    FILETIME summer = {};
    ASSERT_TRUE(FileTimeOfStamp(PackStamp({2024, 7, 15, 12, 0, 6}), summer));
    HANDLE h = CreateFileW((dir_.Path() + L"\\b.txt").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &summer));
    CloseHandle(h);
    struct Case {
        const char* Path;
        uint16_t Status;
        unsigned Mode;  // S_IFMT and the write bit
        long Size;
    } cases[] = {
        {"C:\\B.TXT", 0, S_IFREG | S_IWRITE, 2},
        {"C:\\A.TXT", 0, S_IFREG, 1},
        {"C:\\LONGFI~1.TXT", 0, S_IFREG | S_IWRITE, 4},
        {"C:\\SUB", 0, S_IFDIR | S_IWRITE, 0},
        {"C:\\GONE.TXT", FileNotFound, 0, 0},
        {"C:\\GONE\\X.TXT", PathNotFound, 0, 0},
    };
    for (const Case& c : cases) {
        FilePlace file;
        struct stat st = {};
        EXPECT_EQ(StatDriveFile(c.Path, file, st), c.Status) << c.Path;
        if (c.Status != 0)
            continue;
        EXPECT_EQ(st.st_mode & (S_IFMT | S_IWRITE), c.Mode) << c.Path;
        EXPECT_EQ(st.st_size, c.Size) << c.Path;
    }
    FilePlace file;
    struct stat st = {};
    ASSERT_EQ(StatDriveFile("C:\\B.TXT", file, st), 0);
    EXPECT_EQ(HostStamp(st.st_mtime), PackStamp({2024, 7, 15, 12, 0, 6}));
    EXPECT_EQ(StatDriveFile(std::string(300, 'X'), file, st), PathNotFound);
    // A file of 4 GiB and more (a hole) keeps its whole size.
    const uint64_t huge = (uint64_t(9) << 29) + 1;
    h = CreateFileW((dir_.Path() + L"\\huge.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(huge);
    EXPECT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    CloseHandle(h);
    ASSERT_EQ(StatDriveFile("C:\\HUGE.BIN", file, st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), huge);
}

} // namespace
