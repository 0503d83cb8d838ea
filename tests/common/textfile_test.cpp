// Buffered text output on host descriptors: when blocks reach DOS on a file and on a
// character device, and the sticky status of a failed write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "child.h"
#include "textfile.h"

namespace {

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/textfile_test.XXXXXX";
        int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        Path = pattern;
    }
    void TearDown() override { unlink(Path.c_str()); }

    off_t Size() const
    {
        struct stat st;
        return stat(Path.c_str(), &st) == 0 ? st.st_size : -1;
    }

    std::string Path;
};

void Write(TextFile& f, const std::string& text)
{
    TextWrite(f, StrView{text.data(), uint8_t(text.size())});
}

TEST_F(TextFileTest, AFileGetsFullBlocksOnlyAndTheRestAtClose)
{
    int fd = open(Path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    TextFile f;
    TextBind(f, DosHandle(fd));
    EXPECT_FALSE(f.LineFlush);

    Write(f, "hello");
    TextWriteLn(f);
    EXPECT_EQ(Size(), 0) << "a line end does not hand a file's buffer over";
    Write(f, std::string(119, 'x'));
    EXPECT_EQ(Size(), 0);
    Write(f, "yz");  // the 128th character fills the buffer
    EXPECT_EQ(Size(), 128);
    Write(f, "tail");
    TextWriteLn(f);
    EXPECT_EQ(Size(), 128);
    EXPECT_EQ(TextClose(f), 0);
    EXPECT_EQ(Size(), 134);
    EXPECT_FALSE(f.IsOpen);
}

// A pseudo terminal in raw mode: a character device whose output the test can read.
struct Terminal {
    int Master = -1, Slave = -1;
    Terminal()
    {
        Master = posix_openpt(O_RDWR | O_NOCTTY);
        if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0)
            return;
        Slave = open(ptsname(Master), O_RDWR | O_NOCTTY);
        termios raw;
        if (Slave >= 0 && tcgetattr(Slave, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(Slave, TCSANOW, &raw);
        }
    }
    ~Terminal()
    {
        close(Slave);
        close(Master);
    }
    // What has arrived, waiting for the given number of bytes to come through.
    std::string Read(size_t count)
    {
        std::string text;
        pollfd p{Master, POLLIN, 0};
        while (text.size() < count && poll(&p, 1, 10000) > 0) {
            char buffer[256];
            ssize_t n = read(Master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, size_t(n));
        }
        return text;
    }
};

TEST(TextFileDevice, ADeviceGetsEveryLineAndEveryFullBlock)
{
    Terminal term;
    ASSERT_GE(term.Slave, 0);
    TextFile f;
    TextBind(f, DosHandle(term.Slave));
    EXPECT_TRUE(f.LineFlush);

    Write(f, "abc");
    TextWriteLn(f);
    EXPECT_EQ(term.Read(5), "abc\r\n");
    Write(f, std::string(130, 'z'));  // no line end: the full block goes, two stay behind
    EXPECT_EQ(term.Read(128), std::string(128, 'z'));
    EXPECT_EQ(f.Count, 2);
    EXPECT_EQ(TextClose(f), 0);
    EXPECT_EQ(term.Read(2), "zz");
}

TEST(TextFileStatus, AFailedWriteIsStickyAndLaterTextIsDropped)
{
    struct Case { const char* Device; int Flags; uint16_t Status; };
    const Case cases[] = {
        {"/dev/full", O_WRONLY, 101},  // a full medium: a short write
        {"/dev/null", O_RDONLY, 6},    // the handle cannot be written
    };
    for (const Case& c : cases) {
        int fd = open(c.Device, c.Flags);
        ASSERT_GE(fd, 0);
        TextFile f;
        TextBind(f, DosHandle(fd));
        Write(f, "x");
        TextWriteLn(f);
        EXPECT_EQ(f.Status, c.Status) << c.Device;
        Write(f, "more text");
        TextWriteLn(f);
        EXPECT_EQ(f.Count, 0) << c.Device << ": nothing is buffered after a failure";
        EXPECT_EQ(f.Status, c.Status) << c.Device;
        EXPECT_EQ(TextClose(f), c.Status) << c.Device;
    }
}

TEST(TextFileCreate, CreatesOnTheDriveOrTellsWhyNot)
{
    ChildResult made = RunInChild({}, [] {
        TextFile f;
        uint16_t created = TextCreate(f, View("LIST.DAT"));
        TextWrite(f, View("\\DOS\\EDIT.COM"));
        TextWriteLn(f);
        uint16_t closed = TextClose(f);
        DosExit(uint8_t(created != 0 ? 10 + created : closed != 0 ? 100 + closed : 0));
    });
    EXPECT_EQ(made.Exit, 0);

    ChildResult refused = RunInChild({}, [] {
        TextFile f;
        uint16_t status = TextCreate(f, View("NODIR\\LIST.DAT"));
        DosExit(uint8_t(f.IsOpen ? 99 : status));
    });
    EXPECT_EQ(refused.Exit, 3);  // path not found
}

}  // namespace
