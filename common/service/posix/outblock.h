// Standard output on the host, in large blocks where a block cannot fail unnoticed.
//
// The core hands standard output over in DOS's 128-byte blocks, one write each. Output
// to a regular file is gathered instead into blocks of OutBlockSize, each begun only
// when the file's disk has room for it and the file's size limit allows it: the write
// of such a block cannot fail for want of room, so a disk that is full, or too full for
// a block, is met at the same 128-byte block as on DOS. Only a disk that something else
// fills while a block is gathered (or an I/O error) is met when the block goes out: that
// status is the result of the write that sent it, or of the next write to standard
// output when the block went out before a program was run or a message was written to
// standard error, or the exit code at the end. Terminals, pipes and devices get every
// block as it comes.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr size_t OutBlockSize = 32768;

// A block of the core's for standard output (descriptor 1): gathered, or written now.
uint16_t WriteStdOutput(const char* data, uint16_t count);
// Writes out what is gathered, before something else reaches the same output (a program
// run, a message on standard error, the end); a failure is kept for the next write.
void SendStdOutput();
// At the end: what is gathered written out; the status of the first block that failed
// since the core last wrote, or 0.
uint16_t EndStdOutput();
