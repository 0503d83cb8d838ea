// The heap: the memory between the end of the program and an upper limit, handed out
// from the bottom up and given back only as a whole. It lies outside the program's
// segment, so its contents are reached through DosFarRead and DosFarWrite.
#pragma once

#include <stdint.h>

#include "dos.h"

// Linear address 0 holds the interrupt table, so no heap block ever starts there.
constexpr FarAddr NoBlock = 0;

// From the end of the program to the end of its load block (empty for a program that
// asked for no heap at load).
void HeapInit();
// Holds the heap below limit, the first byte above it (linear).
void SetHeapLimit(FarAddr limit);
// A block of bytes, or NoBlock when it does not fit. Where the limit is the end of the
// program's memory block, the block is first extended past it if the back-end can.
FarAddr HeapAlloc(uint16_t bytes);
