// DOS file handles over Win32 handles: 0 and 1 the standard streams, the files the run
// opens from FirstFileHandle up. The drive view decides which host file a DOS path
// means and whether it may be replaced; these calls only reach the host file.
#pragma once

#include <stdint.h>

#include <string>

#include "dos.h"

enum class HostOpen : uint8_t {
    Existing,   // an existing file, for reading and writing
    Truncate,   // an existing file, cut to nothing
    CreateNew,  // a file that must not exist yet (ERROR_FILE_EXISTS if it does: access denied)
};

// Opens the host file hostPath (host bytes, any form LongPath takes), never through a
// link or junction, never a device (CON, NUL in a tree are files): a directory, a
// reparse point or a device is access denied. The Win32 handle is not inherited by the
// programs the run starts. 0 or a DOS status; existed tells ERROR_FILE_EXISTS apart.
uint16_t OpenHostFile(const std::string& hostPath, HostOpen how, DosHandle& handle, bool* existed = nullptr);
// Erases the host file hostPath (a link itself, never what it names).
uint16_t EraseHostFile(const std::string& hostPath);
// Closes every file handle left open; for a new start.
void CloseHostFiles();
