// The directory walker: the current directory, or the whole drive breadth-first
// through a queue of directory paths kept on the heap. No recursion and one search at
// a time, so the depth of the tree costs no stack.
#pragma once

#include <stdint.h>

#include "shortstr.h"

extern int32_t FileCount;  // files handed to the file action

void WalkDrive();
void ProcessDir(StrView dir);
void QueueDir(StrView path);
