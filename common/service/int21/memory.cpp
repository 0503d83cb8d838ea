// Memory: the program's DOS block and the far memory above the program, where its
// heap lies.
#include "dos.h"
#include "int21.h"

// The end of the stack, from the link: the image, its uninitialised data and the stack
// fill the segment up to here.
extern "C" char __stack_top[];

uint16_t DosGetPsp()
{
    DosRegs r = Regs(0x6200);
    DosCall(&r);
    return uint16_t(r.ebx);
}

// DOS keeps a block's size in its memory control block, the paragraph below the block,
// as the word at offset 3.
uint16_t DosBlockSize(uint16_t segment)
{
    uint16_t size;
    DosFarRead(FarAddr(uint16_t(segment - 1)) * 16 + 3, &size, sizeof size);
    return size;
}

uint16_t DosResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t* largest)
{
    DosRegs r = Regs(0x4A00);
    r.ebx = paragraphs;
    r.es = segment;
    uint16_t status = DosRun(r);
    if (status != 0 && largest != nullptr)
        *largest = uint16_t(r.ebx);
    return status;
}

// Real mode reaches nothing past conventional memory for the block to go on into.
FarAddr DosExtendBlock(FarAddr end, FarAddr) { return end; }

uint16_t BiosMemorySize()
{
    uint16_t kb;
    asm volatile("int $0x12" : "=a"(kb));
    return kb;
}

uint16_t DosHeapOrg()
{
    return uint16_t(OwnSegment() + (Near(__stack_top) + 15) / 16);
}

void DosFarRead(FarAddr from, void* to, uint16_t count)
{
    uint32_t source = from & 15;
    uint32_t target = Near(to);
    uint32_t n = count;
    asm volatile("mov %w3, %%fs\n\t"
                 "rep movsb %%fs:(%%si), %%es:(%%di)"
                 : "+S"(source), "+D"(target), "+c"(n)
                 : "r"(uint16_t(from >> 4))
                 : "memory");
}

void DosFarWrite(FarAddr to, const void* from, uint16_t count)
{
    uint32_t source = Near(from);
    uint32_t target = to & 15;
    uint32_t n = count;
    asm volatile("pushw %%es\n\t"
                 "mov %w3, %%es\n\t"
                 "rep movsb\n\t"
                 "popw %%es"
                 : "+S"(source), "+D"(target), "+c"(n)
                 : "r"(uint16_t(to >> 4))
                 : "memory");
}
