#include "memory.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "hostio.h"

namespace {

constexpr uint32_t ArenaBytes = 0x100000;       // the real-mode megabyte
constexpr uint16_t PspSegment = 0x00F0;          // its image begins on a host page
constexpr uint16_t ImageParagraphs = 16 + 4096;  // prefix and one 64 KB segment
constexpr uint16_t HeapOrg = PspSegment + ImageParagraphs;
constexpr uint16_t MinKb = (HeapOrg + 63) / 64, MaxKb = 640;
constexpr uint32_t PageBytes = 4096;

unsigned char* Arena = nullptr;
uint16_t MemoryKb = MaxKb;
uint16_t BlockParagraphs = 0;   // size of the program's block, from the PSP on
uint16_t LoadParagraphs = 0;    // and as it was loaded

uint16_t Top() { return static_cast<uint16_t>(MemoryKb * 64); }
uint32_t Linear(uint16_t paragraph) { return static_cast<uint32_t>(paragraph) * 16; }

uint16_t MemoryFromEnv()
{
    const char* text = getenv("DOSMEMORY");
    if (text == nullptr || *text == 0)
        return MaxKb;
    long kb = strtol(text, nullptr, 10);
    return static_cast<uint16_t>(kb < MinKb ? MinKb : kb > MaxKb ? MaxKb : kb);
}

void SetBlock(uint16_t paragraphs)
{
    BlockParagraphs = paragraphs;
    // Only the block (from its first page on) is readable; what lies above the block's
    // end is no longer the program's (from the next page on).
    uint32_t from = Linear(PspSegment) / PageBytes * PageBytes;
    uint32_t end = (Linear(PspSegment + paragraphs) + PageBytes - 1) / PageBytes * PageBytes;
    mprotect(Arena + from, end - from, PROT_READ | PROT_WRITE);
    mprotect(Arena + end, ArenaBytes - end, PROT_NONE);
}

// A far access outside the block is a fault of the program.
void CheckOwned(FarAddr at, uint16_t count)
{
    if (Arena != nullptr && at >= Linear(PspSegment)
        && at + count <= Linear(PspSegment + BlockParagraphs))
        return;
    fprintf(stderr, "far access at %05lXh (%u bytes) outside the program's memory block\n",
            static_cast<unsigned long>(at), count);
    abort();
}

} // namespace

void LayOutMemory(const LoadRequest& load)
{
    if (Arena == nullptr) {
        void* p = mmap(nullptr, ArenaBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            perror("conventional memory");
            exit(3);
        }
        Arena = static_cast<unsigned char*>(p);
    }
    mprotect(Arena, ArenaBytes, PROT_READ | PROT_WRITE);
    memset(Arena, 0, ArenaBytes);
    MemoryKb = MemoryFromEnv();
    uint16_t heap = Top() - HeapOrg;
    if (load.HeapParagraphs < heap)
        heap = load.HeapParagraphs;
    SetBlock(ImageParagraphs + heap);
    LoadParagraphs = BlockParagraphs;
}

BlockSizes ProgramBlock() { return BlockSizes{BlockParagraphs, LoadParagraphs}; }

unsigned char* MemoryArena() { return Arena; }

uint16_t DosGetPsp()
{
    CheckBreak();
    return PspSegment;
}

uint16_t DosHeapOrg() { return HeapOrg; }

uint16_t BiosMemorySize() { return MemoryKb; }

uint16_t DosBlockSize(uint16_t segment)
{
    return segment == PspSegment ? BlockParagraphs : 0;
}

uint16_t DosResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t* largest)
{
    CheckBreak();
    if (segment != PspSegment)
        return InvalidBlock;
    uint16_t most = Top() - PspSegment;
    if (paragraphs > most) {
        if (largest != nullptr)
            *largest = most;
        return NotEnoughMemory;
    }
    SetBlock(paragraphs);
    return 0;
}

void DosFarRead(FarAddr from, void* to, uint16_t count)
{
    CheckOwned(from, count);
    memcpy(to, Arena + from, count);
}

void DosFarWrite(FarAddr to, const void* from, uint16_t count)
{
    CheckOwned(to, count);
    memcpy(Arena + to, from, count);
}
