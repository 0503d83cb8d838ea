#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "dos.h"
#include "entry.h"
#include "handback.h"
#include "heap.h"
#include "host.h"
#include "memory.h"

namespace fs = std::filesystem;

namespace {

uint16_t BlockSize() { return DosBlockSize(DosGetPsp()); }

// Every byte from the next block up to end can be had, and not one more.
bool HeapEndsAt(FarAddr end)
{
    for (FarAddr next = HeapAlloc(0); next < end;) {
        uint16_t bytes = uint16_t(end - next > 0xFFFF ? 0xFFFF : end - next);
        if (HeapAlloc(bytes) == NoBlock)
            return false;
        next += bytes;
    }
    return HeapAlloc(1) == NoBlock;
}

// KEEPUP as loaded, on a machine of the given size: no heap yet.
class Memory : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/keepup-memory-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Root = pattern;
        setenv("DOSDRIVE", Root.c_str(), 1);
        fs::current_path(Root);
    }
    void TearDown() override
    {
        unsetenv("DOSMEMORY");
        fs::current_path("/");
        fs::remove_all(Root);
    }

    void Load(const char* kb)
    {
        setenv("DOSMEMORY", kb, 1);
        char name[] = "keepup";
        char* argv[] = {name, nullptr};
        HostStart(1, argv, ProgramLoad);
        HeapInit();
    }

    fs::path Root;
};

TEST_F(Memory, GrowOpensTheHeapToTheTopOfMemoryAndShrinkGivesTheBlockBack)
{
    Load("640");
    const uint16_t loadSize = BlockSize();
    EXPECT_EQ(HeapAlloc(1), NoBlock) << "loaded without a heap";

    GrowMemory();
    EXPECT_EQ(DosGetPsp() + BlockSize(), 0xA000) << "the block reaches the top";
    EXPECT_EQ(HeapAlloc(0), FarAddr(DosHeapOrg()) * 16);

    HeapAlloc(100);
    ShrinkMemory();
    EXPECT_EQ(BlockSize(), loadSize);
    EXPECT_TRUE(HeapEndsAt(0xA0000))
        << "the heap reaches the top; nothing is allocated after the shrink, so the limit stays";
}

// With DOSMEMORY unset the queue goes on past conventional memory; the shrink gives
// that back too, so that PKZIP runs beside the load block alone.
TEST_F(Memory, ShrinkGivesBackTheMemoryPastConventionalMemory)
{
    Load("");
    GrowMemory();
    FarAddr block = NoBlock;
    while ((block = HeapAlloc(0xFFFF)) != NoBlock && block < 0x200000) {
    }
    ASSERT_NE(block, NoBlock);
    EXPECT_GT(ProgramBlock().Now, 0x20000u);
    ShrinkMemory();
    EXPECT_EQ(ProgramBlock().Now, ProgramBlock().AtLoad);
    char back;
    EXPECT_DEATH(DosFarRead(block, &back, 1), "outside the program's memory block");
}

}  // namespace
