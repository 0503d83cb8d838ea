#include "memory.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "backend.h"
#include "errline.h"

namespace {

constexpr uint32_t MegaByte = 0x100000;        // the real-mode megabyte
// The most far memory: 4 GB less a megabyte, so that an address plus a count never
// overflows 32 bits.
constexpr uint32_t MaxArenaBytes = 0xFFF00000;
constexpr uint16_t PspSegment = 0x00F0;          // its image begins on a host page
constexpr uint16_t ImageParagraphs = 16 + 4096;  // prefix and one 64 KB segment
constexpr uint16_t HeapOrg = PspSegment + ImageParagraphs;
constexpr uint16_t MinKb = (HeapOrg + 63) / 64, MaxKb = 640;
constexpr uint32_t PageBytes = 4096;
// A block past conventional memory grows a megabyte at a time: one host call per step.
constexpr uint32_t ExtendStep = MegaByte;

unsigned char* Arena = nullptr;
uint32_t ArenaBytes = 0;        // the far addresses reserved, from 0
uint32_t Reachable = 0;         // the pages up to here are readable, from the prefix on
uint16_t MemoryKb = MaxKb;
bool MemoryBeyond = true;       // memory past the top (DOSMEMORY unset)
FarAddr BlockEnd = 0;           // the end of the program's block
uint16_t LoadParagraphs = 0;    // the block's size as it was loaded

uint16_t Top() { return static_cast<uint16_t>(MemoryKb * 64); }
uint32_t Linear(uint16_t paragraph) { return static_cast<uint32_t>(paragraph) * 16; }
uint32_t PageCeil(uint32_t at) { return (at + PageBytes - 1) / PageBytes * PageBytes; }

void ReadMemorySize()
{
    std::string text;
    MemoryBeyond = !HostEnv("DOSMEMORY", text) || text.empty();
    MemoryKb = MaxKb;
    if (!MemoryBeyond) {
        long kb = strtol(text.c_str(), nullptr, 10);
        MemoryKb = static_cast<uint16_t>(kb < MinKb ? MinKb : kb > MaxKb ? MaxKb : kb);
    }
}

// Address space only: no host memory is taken until the block reaches it. Where the
// host limits its processes' address space, as much as it allows.
void ReserveArena()
{
    for (uint32_t bytes = MaxArenaBytes; bytes >= MegaByte; bytes /= 2) {
        if (void* p = ReservePages(bytes)) {
            Arena = static_cast<unsigned char*>(p);
            ArenaBytes = bytes;
            return;
        }
    }
    ErrorLine("far memory: %s\n", strerror(errno));
    exit(3);
}

// Only the block (from its first page on) is readable; what lies above the block's end
// is no longer the program's (from the next page on), and its host memory is given back,
// so that it reads as zeros when the block reaches it again. False when the host has not
// the memory to reach end.
bool SetBlock(FarAddr end)
{
    uint32_t from = Linear(PspSegment) / PageBytes * PageBytes;
    uint32_t to = PageCeil(end);
    if (to > Reachable) {
        uint32_t grown = Reachable > from ? Reachable : from;
        if (!UsePages(Arena + grown, to - grown))
            return false;
    } else if (to < Reachable) {
        DropPages(Arena + to, Reachable - to);
    }
    Reachable = to;
    BlockEnd = end;
    return true;
}

// A far access outside the block is a fault of the program.
void CheckOwned(FarAddr at, uint16_t count)
{
    if (Arena != nullptr && at >= Linear(PspSegment) && uint64_t(at) + count <= BlockEnd)
        return;
    ErrorLine("far access at %05lXh (%u bytes) outside the program's memory block\n",
              static_cast<unsigned long>(at), count);
    abort();
}

} // namespace

void LayOutMemory(const LoadRequest& load)
{
    if (Arena == nullptr)
        ReserveArena();
    SetBlock(0);  // a run before this one in the process (the tests) leaves nothing
    ReadMemorySize();
    uint16_t heap = Top() - HeapOrg;
    if (load.HeapParagraphs < heap)
        heap = load.HeapParagraphs;
    LoadParagraphs = ImageParagraphs + heap;
    SetBlock(Linear(PspSegment + LoadParagraphs));
}

BlockSizes ProgramBlock()
{
    return BlockSizes{(BlockEnd - Linear(PspSegment)) / 16, LoadParagraphs};
}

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
    if (segment != PspSegment)
        return 0;
    FarAddr end = BlockEnd < Linear(Top()) ? BlockEnd : Linear(Top());
    return static_cast<uint16_t>((end - Linear(PspSegment)) / 16);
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
    SetBlock(Linear(PspSegment + paragraphs));
    return 0;
}

FarAddr DosExtendBlock(FarAddr end, FarAddr wanted)
{
    if (!MemoryBeyond || end != BlockEnd || end < Linear(Top()) || wanted <= end)
        return end;
    if (wanted > ArenaBytes)
        return end;
    uint32_t step = (wanted - Linear(Top()) + ExtendStep - 1) / ExtendStep * ExtendStep;
    uint32_t stepped = step <= ArenaBytes - Linear(Top()) ? Linear(Top()) + step : ArenaBytes;
    // A step the host cannot give may still leave room for what was asked.
    if (SetBlock(stepped) || SetBlock(PageCeil(wanted)))
        return BlockEnd;
    return end;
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
