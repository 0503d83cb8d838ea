// Drive C: over a host directory: its root, the current directory, the DOS names of
// each host directory (cached) and the resolution of DOS paths to host paths. No DOS
// path leaves the root: ".." stops there, and symbolic links are never followed.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "driveview.h"
#include "names.h"
#include "shortstr.h"

// One host directory as DOS sees it, read in one pass.
struct DirTable {
    std::vector<std::string> Host;  // host names, ascending byte order
    std::vector<DosName> Dos;       // the DOS name of each host name
    std::vector<uint8_t> Type;      // the d_type of each (DT_UNKNOWN when not told)
    std::vector<uint32_t> ByDos;    // indices in ascending byte order of the DOS names
    // The names this run gave to host names gone since, which no other host name may
    // take in the run (the same host name back takes its own again); never listed.
    std::vector<std::string> GoneHost;  // ascending byte order
    std::vector<DosName> GoneDos;       // the DOS name each had
};
using DirTablePtr = std::shared_ptr<const DirTable>;

// Index of a DOS name in the table, -1 when absent (a binary search).
long FindDos(const DirTable& table, const char* dosName);

// What a DOS path may reach. Drive C: holds the files; the program drive Z: shows the
// whole host filesystem, read-only, so that programs on PATH entries off drive C: can be
// found and run. Only directory searches and program runs reach it: no walk starts
// there, and opening, creating, erasing or stamping a file on it is refused (status 5).
enum class Reach { Files, Programs };
constexpr char ProgramDrive = 'Z';

// Sets the drive: root and working directory are real host paths (no links), the
// working directory inside the root.
void MapDrive(const std::string& root, const std::string& cwd);

// Opens a host directory to read, never through a link: its descriptor, or -1 (errno).
int OpenDir(const std::string& hostDir);
// HostChild, the host path of a name in a host directory: driveview.h.

// Reads a directory from a freshly opened descriptor (which stays open, read to its
// end); nullptr when no directory is open there. Any thread may read one.
DirTablePtr ReadDirTable(int fd);
// A table just read becomes the directory's cached one, on the program's thread: path
// lookups go by it from here on, the last directory looked up too if its way led
// through this directory. The table kept is returned: it keeps the names given before
// in the directory (given.h), which a table read afresh may not.
DirTablePtr KeepDirTable(const std::string& hostDir, DirTablePtr table);
// Drops every cached directory; after anything that may change directories at large
// (a program run) or that a table would still show (an erased file). A name made
// since a table was read is found anyway: a lookup that misses reads the table again.
void ForgetDirs();

// A DOS path split into the host directory that holds its last component (DirPlace,
// driveview.h).
DirPlace ResolveDir(StrView path, Reach reach = Reach::Files);

// A DOS path naming one file or directory (FilePlace, driveview.h).
FilePlace ResolveFile(StrView path, Reach reach = Reach::Files);
// An existing entry by its DOS path, with its own status (links not followed): 0, the
// resolution's status, 2 when it does not exist, or the host failure's status.
struct stat;
uint16_t StatExisting(StrView path, FilePlace& file, struct stat& st, Reach reach = Reach::Files);

// "C:\DIR\SUB" for a real host path on the drive (names through their DOS names);
// off the drive empty, or with Reach::Programs its path on the program drive
// ("Z:\USR\BIN"); empty too when a component has vanished.
std::string DosPathOf(const std::string& hostPath, Reach reach = Reach::Files);
