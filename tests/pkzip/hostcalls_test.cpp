// The archiver's host calls (pkzip/hostcalls.h) hold the same contract on every host:
// this file runs in the host suite over the POSIX source and, cross-built, under Wine
// over the Win32 one (tests/windows).
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "hostcalls.h"

namespace {

namespace fs = std::filesystem;

class HostCallsTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("hostcalls-" + std::to_string(static_cast<long>(getpid())));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    fs::path dir_;
};

// The archive's rewrite: a new file beside the old one under a name of its own, written
// at offsets (libzip seeks back to finish a header), on disk, then in the old one's
// place in one step; no temporary file is left.
TEST_F(HostCallsTest, ATempFileBesideReplacesTheArchive)
{
    std::string archive = Path("BACKUP.ZIP");
    Put(archive, "the old archive");
    std::string temp, other;
    int fd = CreateBeside(archive, temp);
    ASSERT_GE(fd, 0) << strerror(errno);
    int second = CreateBeside(archive, other);
    ASSERT_GE(second, 0) << strerror(errno);
    EXPECT_NE(temp, other);
    close(second);
    EXPECT_TRUE(RemoveFile(other));
    EXPECT_EQ(fs::path(temp).parent_path(), dir_);
    EXPECT_EQ(temp.rfind(archive + ".", 0), 0u) << temp;

    ASSERT_EQ(WriteAt(fd, "....NEW", 7, 0), 7);
    ASSERT_EQ(WriteAt(fd, "HEAD", 4, 0), 4);
    ASSERT_EQ(WriteAt(fd, "!", 1, 7), 1);
    uint64_t size = 0;
    ASSERT_TRUE(SizeOfOpen(fd, size));
    EXPECT_EQ(size, 8u);
    char back[8] = {};
    EXPECT_EQ(ReadAt(fd, back, sizeof back, 0), 8);
    EXPECT_EQ(std::string(back, 8), "HEADNEW!");
    EXPECT_EQ(ReadAt(fd, back, sizeof back, 8), 0);  // at the end
    EXPECT_TRUE(SyncFile(fd));
    close(fd);

    int old = OpenToRead(archive, true);  // libzip reads the old archive until the end
    ASSERT_GE(old, 0);
    EXPECT_EQ(ReplaceByTemp(temp, archive, old), 0);
    EXPECT_EQ(old, -1);
    EXPECT_EQ(Get(archive), "HEADNEW!");
    EXPECT_FALSE(fs::exists(temp));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

// Stamps are set and read as seconds since 1970, UTC, whatever the zone.
TEST_F(HostCallsTest, StampsSetAreReadBack)
{
    std::string file = Path("A.TXT");
    Put(file, "12345");
    for (time_t t : {time_t(315532800), time_t(1797940800), time_t(1797940801), time_t(4354819198)}) {
        ASSERT_TRUE(SetFileStamp(file, t)) << t;
        uint64_t size = 0;
        time_t mtime = 0;
        ASSERT_TRUE(FileSizeAndTime(file, size, mtime));
        EXPECT_EQ(size, 5u);
        EXPECT_EQ(mtime, t);
    }
}

// What is not there is refused with ENOENT, for the messages the run prints.
TEST_F(HostCallsTest, MissingFilesAreNotFound)
{
    std::string missing = Path("NONE.TXT");
    errno = 0;
    EXPECT_LT(OpenToRead(missing, false), 0);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_FALSE(RemoveFile(missing));
    EXPECT_EQ(errno, ENOENT);
    uint64_t size;
    time_t mtime;
    EXPECT_FALSE(FileSizeAndTime(missing, size, mtime));
    EXPECT_FALSE(SetFileStamp(missing, 315532800));
    int none = -1;
    EXPECT_NE(ReplaceByTemp(missing, Path("B.ZIP"), none), 0);
}

// A file of 4 GiB and more keeps its whole size (a hole, so it takes no room): the
// archiver reads a file for the size it was listed with.
TEST_F(HostCallsTest, AFilePast4GiBKeepsItsSize)
{
    const uint64_t huge = (uint64_t(9) << 29) + 1;
    std::string path = Path("HUGE.BIN");
    Put(path, "");
    std::error_code made;
    fs::resize_file(path, huge, made);
    ASSERT_FALSE(made) << made.message();
    struct stat st;
    ASSERT_TRUE(EntryStat(path, st, false));
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), huge);
    uint64_t size = 0;
    time_t mtime;
    ASSERT_TRUE(FileSizeAndTime(path, size, mtime));
    EXPECT_EQ(size, huge);
}

// A file listed to archive is read as it is, and a link in its place is refused unless
// followed (the archive's own name follows its links).
TEST_F(HostCallsTest, ALinkIsReadOnlyWhenFollowed)
{
    std::string file = Path("REAL.TXT"), link = Path("LINK.TXT");
    Put(file, "data");
    std::error_code made;
    fs::create_symlink(file, link, made);
    if (made)
        GTEST_SKIP() << "no symbolic link here: " << made.message();
    int fd = OpenToRead(file, false);
    ASSERT_GE(fd, 0);
    char buf[8];
    EXPECT_EQ(read(fd, buf, sizeof buf), 4);
    close(fd);
    EXPECT_LT(OpenToRead(link, false), 0);
    fd = OpenToRead(link, true);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        close(fd);
}

TEST(HostProcessors, AtLeastOneAndNoMoreThanTheMachineHas)
{
    unsigned n = UsableProcessors();
    EXPECT_GE(n, 1u);
    if (std::thread::hardware_concurrency() > 0)
        EXPECT_LE(n, std::thread::hardware_concurrency());
}

}  // namespace
