// An open host directory (backend.h's HostDir) on Windows: read whole when it is
// opened, every entry with its details, sorted by host name, so that the search takes
// an entry's attributes, size and stamp from the same read as its name.
#pragma once

#include <string>
#include <vector>

#include "backend.h"
#include "dirread.h"

class HostDir {
public:
    std::vector<HostDirEntry> Entries;  // ascending byte order of Name
    // The entry of a host name, or null when the read did not see it.
    const HostDirEntry* Find(const std::string& name) const;
};

// The kind of an entry by its DOS attributes (attributes.h).
HostKind KindOfAttr(uint8_t attr);
