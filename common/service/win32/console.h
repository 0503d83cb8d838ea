// The standard handles' bytes. Redirected output (a file, a pipe) gets exactly the bytes
// the program writes, as on Linux: WriteFile, never the C runtime's text mode, which
// would turn the CR LF the programs already end their lines with into CR CR LF. A
// console gets the same text in its own code page, the OEM one (437, 850, ...) unless
// the user changed it: the host bytes are UTF-8, which the console would show as
// other characters.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <string>

// The end of a character that one write cut off, held for the next.
struct ConsoleCarry {
    char Bytes[4];
    uint8_t Len = 0;
};

// The bytes that show the host text data on a console in codePage. A character the page
// lacks becomes "?"; a byte that starts no UTF-8 character passes as it is (a byte of
// that page already). A character that data cuts off is held in carry for the next
// call. Under code page 65001 (UTF-8) everything passes as it is.
std::string ConsoleBytes(const char* data, size_t count, unsigned codePage, ConsoleCarry& carry);

bool IsConsole(HANDLE handle);

// Writes to a standard handle: to a console through ConsoleBytes in the console's
// output code page (WriteConsoleA), else the bytes themselves. True when all of them
// were taken; a short write (a full disk) is false with GetLastError() 0.
bool WriteStandard(HANDLE handle, const char* data, size_t count, ConsoleCarry& carry);
