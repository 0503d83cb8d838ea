// Buffered text output on host descriptors: when blocks reach DOS on a file and on a
// character device, a block that Ctrl-C cuts short, and the sticky status of a failed
// write.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "child.h"
#include "textfile.h"

// A write cut short by Ctrl-C, as Linux cuts a write to a terminal whose output has
// stalled: once armed, the next write to the descriptor stores its first Stored bytes
// (none: nothing) and returns their count; the one after that finds SIGINT and is
// broken off. Every other write of this test program goes straight to the system.
struct CutWrite {
    int Fd = -1;
    size_t Stored = 0;
};
CutWrite Cut;

extern "C" ssize_t write(int fd, const void* data, size_t count)
{
    if (fd == Cut.Fd && Cut.Stored > 0) {
        size_t stored = Cut.Stored < count ? Cut.Stored : count;
        Cut.Stored = 0;
        return syscall(SYS_write, fd, data, stored);
    }
    if (fd == Cut.Fd) {
        Cut.Fd = -1;
        raise(SIGINT);
        errno = EINTR;
        return -1;
    }
    return syscall(SYS_write, fd, data, count);
}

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

// Ctrl-C inside a write: the break handler ends the run, closing the stream as the run's
// end does. A device may have shown part of the block (DOS reports the break part way
// through a write to the screen), so nothing of that block comes again; a file has
// stored nothing of it (DOS sees the break on entry), so the close writes it whole.
TextFile Broken;

TEST(TextFileBreak, ABlockCutShortOnADeviceIsNotWrittenAgain)
{
    Terminal term;
    ASSERT_GE(term.Slave, 0);
    char pattern[] = "/tmp/textfile_break.XXXXXX";
    int file = mkstemp(pattern);
    ASSERT_GE(file, 0);
    unlink(pattern);
    const std::string block(128, 'b');
    struct Case {
        int Fd;
        size_t Stored;
        std::string Shown;
    } const cases[] = {
        {term.Slave, 5, "first line\r\nsecon"},
        {file, 0, block},
    };
    for (const Case& c : cases) {
        ChildResult r = RunInChild({}, [&] {
            DosTakeVectors([] {
                TextClose(Broken);
                DosExit(255);
            });
            TextBind(Broken, DosHandle(c.Fd));
            if (Broken.LineFlush) {
                Write(Broken, "first line");
                TextWriteLn(Broken);
                Cut = {c.Fd, c.Stored};
                Write(Broken, "second line");
                TextWriteLn(Broken);
            } else {
                Cut = {c.Fd, c.Stored};
                Write(Broken, block);  // the full buffer goes to DOS
            }
            DosExit(0);
        });
        EXPECT_EQ(r.Exit, 255) << c.Shown;
        std::string shown;
        if (c.Fd == term.Slave) {
            // Whatever the run wrote arrives ahead of a mark written after it ended.
            ASSERT_EQ(::write(term.Slave, "#", 1), 1);
            shown = term.Read(c.Shown.size() + 1);
        } else {
            char text[512];
            ssize_t n = pread(file, text, sizeof text, 0);
            shown.assign(text, size_t(n > 0 ? n : 0));
            shown += "#";
        }
        EXPECT_EQ(shown, c.Shown + "#");
    }
    close(file);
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
