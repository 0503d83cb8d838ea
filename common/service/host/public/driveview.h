// The drive view for host programs built beside the DOS programs (the archiver): a DOS
// path reaches the host file KEEPUP lists under it, through drive C: as HostStart maps
// it, with its ~N aliases and its rules for case. Names are std::string here; one
// longer than the view takes (DrivePathMax, what a text holds) is not found (status
// 3), never cut. The host layer's public interface, the same over every back-end;
// StatDriveFile and HostStamp speak the host's own types and each back-end gives them.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>  // struct stat is a macro's name on Windows (_stat64): never declared ahead
#include <time.h>

#include <string>

#include "dos.h"


constexpr size_t DrivePathMax = 255;

// What is known of an entry when its directory is read, before any stat: Linux knows
// the kind (d_type, not on every filesystem); Other is a link (never followed), a
// reparse point, a device, a fifo or a socket.
enum class HostKind : uint8_t { Unknown, File, Directory, Other };

// A DOS path split into the host directory that holds its last component.
struct DirPlace {
    uint16_t Status = 0;     // 0, 3 path not found, 15 invalid drive
    std::string HostDir;     // host path of that directory (not yet read)
    std::string Last;        // the last component as written; empty for a directory
    bool AtRoot = false;     // the directory is the drive's root
};
DirPlace FindDriveDir(const std::string& path);

// A DOS path naming one file or directory.
struct FilePlace {
    uint16_t Status = 0;     // as for DirPlace; also 3 for a name DOS cannot hold
    std::string HostPath;    // the existing entry, or where a new file would go
    bool Exists = false;
    HostKind Kind = HostKind::Unknown;  // of the existing entry, as its directory told it
    // Its host name is not its DOS name exactly: DOS shows it upper-cased (keepup.dat)
    // or under an alias (Long File Name.txt).
    bool Renamed = false;
};
FilePlace FindDriveFile(const std::string& path);
// An existing entry by its DOS path, with its own status (links not followed): 0, the
// resolution's status, 2 when it does not exist, or the host failure's status.
uint16_t StatDriveFile(const std::string& path, FilePlace& file, struct stat& st);
// A directory search (DosFindFirst) by a pattern given as a string.
uint16_t FindFirstOnDrive(const std::string& pattern, uint8_t attributes, DirEntry& entry);

// Whether a path component is a DOS name as it is typed, case aside: one that DOS
// would cut or refuse (backup-2026-12-25.zip, a wildcard) is not.
bool IsDosName(const std::string& name);

// The host path of name in the host directory dir.
std::string HostChild(const std::string& dir, const std::string& name);

// "C:\DIR\SUB" for a real host path on the drive (names through their DOS names);
// empty off the drive or when a component has vanished.
std::string DrivePathOf(const std::string& hostPath);

// The stamp of a host time, in local time (TZ); a time a stamp cannot hold is clamped to the first
// (1980-01-01 00:00:00) or the last (2107-12-31 23:59:58) stamp.
PackedStamp HostStamp(time_t t);
