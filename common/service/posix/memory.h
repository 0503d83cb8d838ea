// Simulated DOS conventional memory: one arena addressed by linear 20-bit addresses,
// holding the program's prefix, its nominal image and the memory block DOS gave it.
//
//   paragraph 0000h .. 00EFh   below the program (DOS): inaccessible
//   00F0h                      program prefix (PSP), 16 paragraphs
//   0100h .. 10FFh             the program's image: one nominal 64 KB segment for code,
//                              data and stack (the program's own data lives on the host)
//   1100h = DosHeapOrg()       the heap: the rest of the block
//   block end .. top           free memory: not readable (PROT_NONE pages)
//   top = BiosMemorySize() * 64, A000h for 640 KB
//
// The load block is the prefix and image plus the heap the program asks for at load, as
// much of it as there is. DOSMEMORY=<KB> (68 to 640, default 640) sets a smaller machine,
// to test running out of memory.
#pragma once

#include <stdint.h>

#include "dos.h"

void LayOutMemory(const LoadRequest& load);
// The size of the program's block now and as it was loaded, in paragraphs.
struct BlockSizes {
    uint16_t Now, AtLoad;
};
BlockSizes ProgramBlock();
// The arena itself (linear address 0), for tests that poke behind DosFarRead.
unsigned char* MemoryArena();
