// Memory hand-back and the PKZIP run. KEEPUP is loaded without a heap, takes all the
// free memory above its block at start-up for the directory queue, and hands it back
// just before PKZIP runs, keeping only its load block (code, data, 8192-byte stack).
#pragma once

// Start-up step: opens the heap up to the top of conventional memory (never past the
// end of the enlarged block) and registers MemoryExitProc.
void GrowMemory();
// Gives the block back to its load size. The heap is dead afterwards: nothing on it
// (the directory queue) may be read again.
void ShrinkMemory();
// Exit handler registered by GrowMemory: restores the heap limit and the previous
// exit handler and releases the heap. The DOS block is freed by DOS at the end.
void MemoryExitProc();
// Finds PKZIP.EXE, runs it on the list file, erases the list file and ends the run
// (exit code 0, or error 7 or 9). PKZIP's own exit code is not read.
[[noreturn]] void RunArchiver();
