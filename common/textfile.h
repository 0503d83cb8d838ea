// Buffered text output on a DOS handle, shared by standard output and the list file.
// A failed write makes the status sticky: every later write is skipped.
#pragma once

#include <stdint.h>

#include "dos.h"
#include "shortstr.h"

struct TextFile {
    DosHandle Handle;
    uint16_t Status;  // 0, a DOS code, or 101 for a short write
    bool IsOpen;
    bool LineFlush;   // a character device: the buffer goes to DOS at every line end
    uint8_t Count;
    char Buffer[128];
};

// Binds an already open handle (standard output): a device flushes at every line end.
void TextBind(TextFile& file, DosHandle handle);
// Creates or truncates a file for writing; returns the status.
uint16_t TextCreate(TextFile& file, StrView path);
void TextWrite(TextFile& file, StrView text);
void TextWriteLn(TextFile& file);  // carriage return, line feed
// Hands what the buffer holds to DOS now; a failure sets the status.
void TextFlush(TextFile& file);
// Writes out the buffered rest and closes; returns the status.
uint16_t TextClose(TextFile& file);
