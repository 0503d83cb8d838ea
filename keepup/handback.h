// KEEPUP's memory: loaded without a heap, it takes all the free memory above its block
// at start-up for the directory queue, and hands it back just before PKZIP runs,
// keeping only its load block (code, data, 8192-byte stack).
#pragma once

// Start-up step: opens the heap up to the top of conventional memory (never past the
// end of the enlarged block).
void GrowMemory();
// Gives the block back to its load size, with whatever the heap took past conventional
// memory. The heap is dead afterwards: nothing on it (the directory queue) may be read
// again.
void ShrinkMemory();
