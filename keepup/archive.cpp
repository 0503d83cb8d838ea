#include "archive.h"

#include "console.h"
#include "dos.h"
#include "heap.h"
#include "locate.h"
#include "newer.h"
#include "parms.h"

namespace {

uint16_t SavedHeapTop = 0;
ExitProc SavedExitChain = nullptr;
uint16_t LoadBlockSize = 0;  // paragraphs of the block DOS loaded us into

constexpr uint16_t MaxParagraphs = 0xFFFF;  // more than DOS can give: asks for the largest

// The size word of the memory control block, the paragraph below the block.
uint16_t BlockSizeOf(uint16_t segment)
{
    uint8_t word[2];
    DosFarRead(FarAddr(segment - 1) * 16 + 3, word, 2);
    return uint16_t(word[0] | word[1] << 8);
}

}  // namespace

void GrowMemory()
{
    SavedHeapTop = HeapLimit();
    SavedExitChain = ExitChain;
    ExitChain = MemoryExitProc;

    uint32_t memoryTop = uint32_t(BiosMemorySize()) * 64;  // A000h for 640 KB

    uint16_t psp = DosGetPsp();
    LoadBlockSize = BlockSizeOf(psp);
    uint16_t largest = LoadBlockSize;
    DosResizeBlock(psp, MaxParagraphs, &largest);
    uint16_t unused;
    DosResizeBlock(psp, largest, &unused);

    // The BIOS top and the end of the block agree unless something lies above us; the
    // heap must not reach into memory that is not ours.
    uint32_t blockEnd = uint32_t(psp) + largest;
    SetHeapLimit(uint16_t(memoryTop < blockEnd ? memoryTop : blockEnd));
}

void ShrinkMemory()
{
    uint16_t unused;
    DosResizeBlock(DosGetPsp(), LoadBlockSize, &unused);
}

void MemoryExitProc()
{
    SetHeapLimit(SavedHeapTop);
    ExitChain = SavedExitChain;
    HeapRelease();
}

void RunArchiver()
{
    WriteLn("Calling PKZIP");
    // Only PKZIP.EXE is run: a PKZIP.COM or .BAT found first ends the run with error 9,
    // even when a PKZIP.EXE lies further on. The path checked is the path run.
    Str program = FindProgram(View("PKZIP"));
    if (program.Len == 0 || Pos(View(".EXE"), View(program)) == 0)
        RaiseError(ErrNoArchiver);

    ShrinkMemory();

    Str tail = Settings.ZipName;
    Append(tail, " @");
    Append(tail, ListFileName);
    Append(tail, ' ');
    Append(tail, View(Settings.ZipParms));
    // PKZIP writes to the same standard output: KEEPUP's lines must be out before it.
    FlushOutput();
    DosExec(View(program), View(tail));
    CheckIoStatus(LastDosError);
    CheckIoStatus(DosErase(View(ListFileName)));
    EndNormally();
}
