// The POSIX back-end's side of the host layer's interface (backend.h) that its own
// modules share: an open directory is a descriptor, which a search or the read-ahead
// keeps for its stats; the stat of an entry by its DOS path.
#pragma once

#include <sys/stat.h>

#include <string>

#include "backend.h"
#include "drive.h"

class HostDir {
public:
    explicit HostDir(int fd) : Fd(fd) {}
    int Fd;
};

// Opens a host directory to read, never through a link: its descriptor, or -1 (errno).
int OpenDir(const std::string& hostDir);

// An existing entry by its DOS path, with its own status (links not followed): 0, the
// resolution's status, 2 when it does not exist, or the host failure's status.
uint16_t StatExisting(StrView path, FilePlace& file, struct stat& st, Reach reach = Reach::Files);
