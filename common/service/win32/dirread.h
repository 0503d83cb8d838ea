// Reads a host directory in one pass (FindFirstFileExW): every entry's name, its DOS
// attributes, size and stamp at once, where Linux needs a stat per entry for them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "stamp.h"

struct HostDirEntry {
    std::string Name;  // host bytes (widetext.h)
    uint8_t Attr;      // attributes.h
    uint32_t Size;     // 0 for a directory or a link; FFFFFFFFh for 4 GB and more
    PackedStamp Time;  // the last write, filetime.h
};

// The entries of the directory hostDir (host bytes, any form longpath.h takes) but "."
// and "..", in the order the file system gives them. A link or junction is not read
// through (access denied): nothing is ever followed. 0 or a DOS status (status.h).
uint16_t ReadHostDir(const std::string& hostDir, std::vector<HostDirEntry>& entries);
