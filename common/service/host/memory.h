// Simulated DOS memory: one far address space addressed by linear addresses, holding
// the program's prefix, its nominal image and the memory block DOS gave it.
//
//   paragraph 0000h .. 00EFh   below the program (DOS): inaccessible
//   00F0h                      program prefix (PSP), 16 paragraphs
//   0100h .. 10FFh             the program's image: one nominal 64 KB segment for code,
//                              data and stack (the program's own data lives on the host)
//   1100h = DosHeapOrg()       the heap: the rest of the block
//   block end .. top           free memory: not readable (DropPages)
//   top = BiosMemorySize() * 64, A000h for 640 KB
//   top ..                     with DOSMEMORY unset: the rest of the host's memory, up
//                              to 4 GB of far addresses, for a block that reaches the
//                              top to go on into (DosExtendBlock)
//
// The load block is the prefix and image plus the heap the program asks for at load, as
// much of it as there is. DOSMEMORY=<KB> (68 to 640) sets a DOS machine of that size,
// with nothing past its conventional memory, to test running out of memory.
#pragma once

#include <stdint.h>

#include "dos.h"
#include "entry.h"

void LayOutMemory(const LoadRequest& load);
// The size of the program's block now (past conventional memory too) and as it was
// loaded, in paragraphs.
struct BlockSizes {
    uint32_t Now;
    uint16_t AtLoad;
};
BlockSizes ProgramBlock();
// The address space itself (linear address 0), for tests that poke behind DosFarRead.
unsigned char* MemoryArena();
