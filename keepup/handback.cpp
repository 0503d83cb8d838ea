#include "handback.h"

#include "dos.h"
#include "heap.h"

namespace {

uint16_t LoadBlockSize = 0;  // paragraphs of the block DOS loaded us into

constexpr uint16_t MaxParagraphs = 0xFFFF;  // more than DOS can give: asks for the largest

}  // namespace

void GrowMemory()
{
    uint32_t memoryTop = uint32_t(BiosMemorySize()) * 64;  // A000h for 640 KB

    uint16_t psp = DosGetPsp();
    LoadBlockSize = DosBlockSize(psp);
    uint16_t largest = LoadBlockSize;
    DosResizeBlock(psp, MaxParagraphs, &largest);
    uint16_t unused;
    DosResizeBlock(psp, largest, &unused);

    // The BIOS top and the end of the block agree unless something lies above us; the
    // heap must not reach into memory that is not ours.
    uint32_t blockEnd = uint32_t(psp) + largest;
    SetHeapLimit(FarAddr(memoryTop < blockEnd ? memoryTop : blockEnd) << 4);
}

void ShrinkMemory()
{
    uint16_t unused;
    DosResizeBlock(DosGetPsp(), LoadBlockSize, &unused);
}
