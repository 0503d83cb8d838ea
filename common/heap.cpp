#include "heap.h"

namespace {

FarAddr HeapPtr = 0;  // next free byte
FarAddr HeapEnd = 0;  // first byte above the heap

FarAddr Linear(uint16_t paragraph) { return FarAddr(paragraph) << 4; }

}  // namespace

void HeapInit()
{
    uint16_t psp = DosGetPsp();
    uint16_t blockSize = DosBlockSize(psp);
    HeapPtr = Linear(DosHeapOrg());
    HeapEnd = Linear(psp) + Linear(blockSize);
}

void SetHeapLimit(FarAddr limit) { HeapEnd = limit; }

FarAddr HeapAlloc(uint16_t bytes)
{
    FarAddr wanted = HeapPtr + bytes;
    if (wanted > HeapEnd) {
        // Only a block that ends at the limit is extended: a limit held below it gets nothing.
        FarAddr end = DosExtendBlock(HeapEnd, wanted);
        if (end < wanted)
            return NoBlock;
        HeapEnd = end;
    }
    FarAddr block = HeapPtr;
    HeapPtr = wanted;
    return block;
}
