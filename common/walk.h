// The directory walker: the current directory, or the whole drive breadth-first
// through a queue of directory paths kept on the heap. No recursion and one search at
// a time, so the depth of the tree costs no stack.
#pragma once

#include <stdint.h>

#include "shortstr.h"

extern int32_t FileCount;  // files the file action counted

// The current directory, or in whole-drive mode every directory from the root; the
// program's filter and action see every file, its subdirectory rule decides which
// subdirectories are reported and queued. A queue node that does not fit: error 4.
void WalkDrive();
