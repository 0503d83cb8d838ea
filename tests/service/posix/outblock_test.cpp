// Standard output to a regular file is gathered into large blocks where the file has
// room for them, and goes out block by block, as on DOS, where it has not; a gathered
// block that fails after the core was told it was written fails a later write or the
// exit code, so that no failure is lost.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "child.h"
#include "dos.h"
#include "outblock.h"

namespace {

constexpr uint16_t CoreBlock = 128;  // what the core hands over at a time

void SetSizeLimit(rlim_t bytes)
{
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

long long OutputSize()
{
    struct stat st;
    return fstat(1, &st) == 0 ? st.st_size : -1;
}

TEST(OutBlock, GatheredWhereTheFileHasRoomAndNoFailureIsLost)
{
    enum class Then { Exit, SendThenWrite };
    struct Case {
        const char* What;
        rlim_t Limit;       // the file-size limit while writing; RLIM_INFINITY for none
        int Blocks;         // of the core's, each a different letter
        bool FailLater;     // the file takes nothing more once the blocks are handed over
        Then After;
        long long SizeSeen; // the file's size once the blocks are handed over
        const char* Statuses;  // of the write after the blocks, where one follows
        int Exit;
        long long Final;
    } const cases[] = {
        {"a few blocks wait for the end", RLIM_INFINITY, 3, false, Then::Exit, 0, "", 0, 3 * CoreBlock},
        {"a full block goes out whole", RLIM_INFINITY, OutBlockSize / CoreBlock + 1, false, Then::Exit,
         OutBlockSize, "", 0, OutBlockSize + CoreBlock},
        {"a file near its size limit gets every block at once", 1000, 3, false, Then::Exit, 3 * CoreBlock,
         "", 0, 3 * CoreBlock},
        {"a block failing at the end is the exit code", RLIM_INFINITY, 3, true, Then::Exit, 0, "", 101, 0},
        {"a block failing before a program runs fails the next write", RLIM_INFINITY, 3, true,
         Then::SendThenWrite, 0, "101 0", 0, CoreBlock},
    };
    for (const Case& c : cases) {
        char name[] = "/tmp/outblock_test.XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        ChildResult r = RunInChild({{}, {}, name}, [&c] {
            SetSizeLimit(c.Limit);
            std::string block(CoreBlock, ' ');
            for (int i = 0; i < c.Blocks; ++i) {
                block.assign(CoreBlock, char('A' + i % 26));
                if (DosWrite(StdOutput, block.data(), CoreBlock) != 0)
                    _exit(90);
            }
            fprintf(stderr, "%lld", OutputSize());
            SetSizeLimit(c.FailLater ? 0 : RLIM_INFINITY);
            if (c.After == Then::SendThenWrite) {
                SendStdOutput();  // as before a program is run
                unsigned failed = DosWrite(StdOutput, block.data(), CoreBlock);
                SetSizeLimit(RLIM_INFINITY);
                unsigned next = DosWrite(StdOutput, block.data(), CoreBlock);
                fprintf(stderr, " %u %u", failed, next);
            }
        });
        std::string expectedErr = std::to_string(c.SizeSeen) + (*c.Statuses ? " " : "") + c.Statuses;
        EXPECT_EQ(r.Err, expectedErr) << c.What;
        EXPECT_EQ(r.Exit, c.Exit) << c.What;
        struct stat st;
        ASSERT_EQ(stat(name, &st), 0);
        EXPECT_EQ(st.st_size, c.Final) << c.What;
        if (c.Final == c.Blocks * CoreBlock) {
            FILE* f = fopen(name, "rb");
            std::string text(size_t(c.Final), '\0');
            ASSERT_EQ(fread(text.data(), 1, text.size(), f), text.size());
            fclose(f);
            for (int i = 0; i < c.Blocks; ++i)
                ASSERT_EQ(text.substr(size_t(i) * CoreBlock, CoreBlock), std::string(CoreBlock, char('A' + i % 26)))
                    << c.What << ": block " << i << " in its place";
        }
        unlink(name);
    }
}

}  // namespace
