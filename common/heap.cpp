#include "heap.h"

namespace {

FarAddr HeapPtr = 0;    // next free byte (linear)
uint16_t HeapEnd = 0;   // first paragraph above the heap

FarAddr Linear(uint16_t paragraph) { return FarAddr(paragraph) << 4; }

}  // namespace

void HeapInit()
{
    uint16_t psp = DosGetPsp();
    uint16_t blockSize = DosBlockSize(psp);
    HeapPtr = Linear(DosHeapOrg());
    HeapEnd = uint16_t(psp + blockSize);
}

uint16_t HeapLimit() { return HeapEnd; }

void SetHeapLimit(uint16_t paragraph) { HeapEnd = paragraph; }

uint32_t MaxAvail()
{
    FarAddr end = Linear(HeapEnd);
    return end > HeapPtr ? end - HeapPtr : 0;
}

FarAddr HeapAlloc(uint16_t bytes)
{
    FarAddr block = HeapPtr;
    HeapPtr += bytes;
    return block;
}

