// Win32 attributes as DOS attributes. Hidden, system and read-only come from the file
// system itself. A reparse point (a symbolic link, a junction, a mount point) is a
// system entry and never a directory, so that no walk follows it out of the tree, as
// a link on Linux. Regular files carry the archive bit, as on Linux, so that a tree
// lists alike on both.
#pragma once

#include <windows.h>

#include <stdint.h>

uint8_t DosAttributes(DWORD attributes);
