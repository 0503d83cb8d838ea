// Simulated memory: the load block, its size, resizing, memory given back that can no
// longer be reached, and the memory past conventional memory.
#include "service/posix/fixture.h"

#include "memory.h"

namespace {

class MemoryTest : public HostDrive {
protected:
    uint16_t BlockWord() { return DosBlockSize(DosGetPsp()); }
};

TEST_F(MemoryTest, LoadBlockHoldsTheImageAndTheHeapAskedFor)
{
    Start("", {}, LoadRequest{8192, 0});
    EXPECT_EQ(BiosMemorySize(), 640);
    uint16_t image = BlockWord();
    EXPECT_EQ(DosGetPsp() + image, DosHeapOrg());  // no heap at load
    Start("", {}, LoadRequest{16384, 0xA000});
    EXPECT_EQ(DosGetPsp() + BlockWord(), 0xA000);  // all there is
    Start("", {}, LoadRequest{16384, 0x100});
    EXPECT_EQ(BlockWord(), image + 0x100);
}

TEST_F(MemoryTest, ResizeReportsTheLargestBlockAndUpdatesTheSize)
{
    uint16_t psp = DosGetPsp();
    uint16_t load = BlockWord();
    uint16_t largest = 0;
    EXPECT_EQ(DosResizeBlock(psp, 0xFFFF, &largest), 8);
    EXPECT_EQ(psp + largest, 0xA000);
    EXPECT_EQ(BlockWord(), load);
    EXPECT_EQ(DosResizeBlock(psp, largest, nullptr), 0);
    EXPECT_EQ(BlockWord(), largest);
    // The whole heap can be written and read back.
    FarAddr top = 0xA000 * 16 - 4;
    DosFarWrite(top, "TOP!", 4);
    char back[4];
    DosFarRead(top, back, 4);
    EXPECT_EQ(std::string(back, 4), "TOP!");
    EXPECT_EQ(DosResizeBlock(psp, load, nullptr), 0);
    EXPECT_EQ(BlockWord(), load);
    EXPECT_EQ(DosResizeBlock(psp + 1, 16, nullptr), 9);
    EXPECT_EQ(DosBlockSize(psp + 1), 0) << "no block of ours there";
}

TEST_F(MemoryTest, SmallerMachineFromDosMemory)
{
    setenv("DOSMEMORY", "128", 1);
    Start("", {}, LoadRequest{16384, 0xA000});
    unsetenv("DOSMEMORY");
    EXPECT_EQ(BiosMemorySize(), 128);
    EXPECT_EQ(DosGetPsp() + BlockWord(), 128 * 64);
    uint16_t largest = 0;
    EXPECT_EQ(DosResizeBlock(DosGetPsp(), 0xFFFF, &largest), 8);
    EXPECT_EQ(DosGetPsp() + largest, 128 * 64);
}

TEST_F(MemoryTest, MemoryAboveAShrunkBlockIsOutOfReach)
{
    uint16_t psp = DosGetPsp();
    uint16_t load = BlockWord();
    uint16_t largest = 0;
    DosResizeBlock(psp, 0xFFFF, &largest);
    DosResizeBlock(psp, largest, nullptr);
    FarAddr heap = static_cast<FarAddr>(DosHeapOrg()) * 16;
    DosFarWrite(heap, "node", 4);
    DosResizeBlock(psp, load, nullptr);
    char back[4];
    EXPECT_DEATH(DosFarRead(heap, back, 4), "outside the program's memory block");
    EXPECT_DEATH((void)*static_cast<volatile unsigned char*>(MemoryArena() + heap), "");
}

// Past the top of conventional memory: only the end of a block that reaches the top
// goes on, in whole steps, beyond what a 16-bit size says; a resize gives it all back.
TEST_F(MemoryTest, ABlockAtTheTopGoesOnPastItUntilResized)
{
    const FarAddr top = 0xA000 * 16;
    uint16_t psp = DosGetPsp();
    uint16_t load = BlockWord();
    FarAddr loadEnd = FarAddr(psp + load) * 16;
    EXPECT_EQ(DosExtendBlock(loadEnd, top + 16), loadEnd) << "the block ends below the top";
    uint16_t largest = 0;
    DosResizeBlock(psp, 0xFFFF, &largest);
    DosResizeBlock(psp, largest, nullptr);
    EXPECT_EQ(DosExtendBlock(top - 16, top + 16), top - 16) << "not the block's end";

    FarAddr wanted = 0x300000 + 10;
    FarAddr end = DosExtendBlock(top, wanted);
    EXPECT_GE(end, wanted);
    EXPECT_EQ(BlockWord(), 0xA000 - psp) << "the size in conventional memory";
    EXPECT_EQ(ProgramBlock().Now, (end - FarAddr(psp) * 16) / 16);
    DosFarWrite(end - 4, "END!", 4);
    DosFarWrite(top - 2, "TOP!", 4);  // across the top
    char back[4];
    DosFarRead(end - 4, back, 4);
    EXPECT_EQ(std::string(back, 4), "END!");
    EXPECT_EQ(DosExtendBlock(end, end + 1), end + 0x100000) << "a step of a megabyte";
    EXPECT_DEATH(DosFarRead(end + 0x100000, back, 1), "outside the program's memory block");

    EXPECT_EQ(DosResizeBlock(psp, largest, nullptr), 0);
    EXPECT_EQ(ProgramBlock().Now, largest);
    EXPECT_DEATH(DosFarRead(top, back, 1), "outside the program's memory block");
    EXPECT_DEATH((void)*static_cast<volatile unsigned char*>(MemoryArena() + top), "");
    // Taken again, the memory reads as new.
    end = DosExtendBlock(top, wanted);
    DosFarRead(end - 4, back, 4);
    EXPECT_EQ(std::string(back, 4), std::string(4, '\0'));
}

TEST_F(MemoryTest, NothingPastTheTopOfAMachineSizedByDosMemory)
{
    setenv("DOSMEMORY", "640", 1);
    Start("", {}, LoadRequest{16384, 0xA000});
    unsetenv("DOSMEMORY");
    const FarAddr top = 0xA000 * 16;
    EXPECT_EQ(DosGetPsp() + BlockWord(), 0xA000);
    EXPECT_EQ(DosExtendBlock(top, top + 16), top);
}

} // namespace
