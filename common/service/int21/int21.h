// The register-level door to DOS, shared by the modules of the DOS back-end (and by
// the DOS test programs, which need calls that the service layer does not offer).
#pragma once

#include <stdint.h>

#include "dos.h"
#include "shortstr.h"

// Registers in and out of INT 21h. Buffers are near pointers: DS is the program's
// one segment, and so is ES unless es says otherwise.
struct DosRegs {
    uint32_t eax, ebx, ecx, edx, esi, edi;
    uint16_t es;
    uint16_t flags;
};
static_assert(sizeof(DosRegs) == 28, "crt0.S knows this layout");

extern "C" void DosCall(DosRegs* r);
// 4B00h with DS:DX = path and ES:BX = parameter block; 0 or the DOS error code.
extern "C" uint16_t DosExecCall(const char* path, const void* block);
extern "C" uint16_t DosPspSegment;  // saved by the start-up code

constexpr uint16_t CarryFlag = 0x0001;

// Calls DOS with ah:al = function and returns the status: 0, the DOS error code in AX
// when DOS set the carry flag, or 150 + n when a critical error n met the call.
uint16_t DosRun(DosRegs& r);

// A near address as the 16-bit offset DOS takes in DX, SI or BX.
inline uint32_t Near(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
// The program's segment (CS = DS = SS = ES).
uint16_t OwnSegment();
// Registers for DOS function ax (AH, or AH:AL), the others 0 and ES the own segment.
DosRegs Regs(uint16_t ax);

// A DOS path as the calls take it: the whole text and a zero byte. It is never cut: cut,
// it could name another file; DOS itself refuses what it cannot take.
struct AsciiPath {
    char Text[256];
};
AsciiPath MakePath(StrView path);

uint8_t FarByte(uint16_t segment, uint16_t offset);

// Around a program run the entries taken at start-up go back to their owners, and are
// taken again afterwards (nothing happens when they were not taken).
void LendVectors();
void ReclaimVectors();
