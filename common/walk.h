// The directory walker: the current directory, or the whole drive breadth-first
// through a queue of directory paths kept on the heap. No recursion and one search at
// a time, so the depth of the tree costs no stack.
#pragma once

#include <stdint.h>

#include "shortstr.h"

// The current directory, or in whole-drive mode every directory from the root; the
// program's filter and action see every file, its subdirectory rule decides which
// subdirectories are reported and queued. A queue node that does not fit: error 4.
void WalkDrive();

// The walk's part of the exit code of a run that went to its end: 0, or ErrPassedOver
// after the line "<prefix>Passed over N directories or files!" and an empty line when
// the walk passed over any.
uint8_t ReportPassedOver();
