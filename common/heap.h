// The heap: the memory between the end of the program and an upper limit, handed out
// from the bottom up and given back only as a whole. It lies outside the program's
// segment, so its contents are reached through DosFarRead and DosFarWrite.
#pragma once

#include <stdint.h>

#include "dos.h"

// From the end of the program to the end of its load block (empty for a program that
// asked for no heap at load).
void HeapInit();
uint16_t HeapLimit();                // first paragraph above the heap
void SetHeapLimit(uint16_t paragraph);
uint32_t MaxAvail();                 // bytes of the largest block still free
FarAddr HeapAlloc(uint16_t bytes);   // the caller has checked MaxAvail
