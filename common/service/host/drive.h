// Drive C: over a host directory: its root, the current directory, the DOS names of
// each host directory (cached) and the resolution of DOS paths to host paths. No DOS
// path leaves the root: ".." stops there, and links are never followed. The host is
// reached only through backend.h.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "driveview.h"
#include "names.h"
#include "shortstr.h"

// One host directory as DOS sees it, read in one pass.
struct DirTable {
    std::vector<std::string> Host;  // host names, ascending byte order
    std::vector<DosName> Dos;       // the DOS name of each host name
    std::vector<HostKind> Kind;     // the kind of each, as the read told it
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

// A directory read from an open HostDir (ReadHostDir), named (NameDirTable); nullptr
// when no directory is open there. Any thread may read one.
DirTablePtr ReadDirTable(HostDir& dir);
// A table just read becomes the directory's cached one, on the program's thread: path
// lookups go by it from here on, the last directory looked up too if its way led
// through this directory. The table kept is returned: it keeps the names given before
// in the directory (KeepGivenNames), which a table read afresh may not.
DirTablePtr KeepDirTable(const std::string& hostDir, DirTablePtr table);
// Drops every cached directory; after anything that may change directories at large
// (a program run) or that a table would still show (an erased file). A name made
// since a table was read is found anyway: a lookup that misses reads the table again.
// The watcher hears of it (WatchDrive).
void ForgetDirs();

// What a back-end keeps beside the drive's cache of its own (the POSIX read-ahead):
// Changed hears each ForgetDirs; Expected, where set, gives the host name of the
// subdirectory dosName of parent without reading parent, where the back-end knows it
// as the next directory of a walk (else null). One watcher; null members are skipped.
struct DriveWatcher {
    void (*Changed)() = nullptr;
    const char* (*Expected)(const std::string& parent, const char* dosName) = nullptr;
};
void WatchDrive(const DriveWatcher& watcher);

// A DOS path split into the host directory that holds its last component (DirPlace,
// driveview.h).
DirPlace ResolveDir(StrView path, Reach reach = Reach::Files);

// A DOS path naming one file or directory (FilePlace, driveview.h).
FilePlace ResolveFile(StrView path, Reach reach = Reach::Files);
// An existing entry by its DOS path: 0, the resolution's status, or 2 when it does not
// exist. The back-end reads its details (StatExisting, its own).
uint16_t FindExisting(StrView path, FilePlace& file, Reach reach = Reach::Files);

// The view the DOS services take of a drive path (driveview.h); false for one longer
// than DrivePathMax, which is not found rather than cut.
bool FitsDrivePath(const std::string& s, StrView& view);

// "C:\DIR\SUB" for a real host path on the drive (names through their DOS names);
// off the drive empty, or with Reach::Programs its path on the program drive
// ("Z:\USR\BIN"); empty too when a component has vanished.
std::string DosPathOf(const std::string& hostPath, Reach reach = Reach::Files);

// ---- The names a run has given ------------------------------------------------------
// given.h keeps them, with the names file of the back-end that the programs a run
// starts are handed (backend.h).
// Fills a table's Dos and ByDos from its host names (kept: as for AssignDosNames).
void NameDirTable(DirTable& table, const std::vector<DosName>* kept = nullptr);
// The table a directory's names are taken from, given a table just read: the same one
// when it keeps every name given before in hostDir, else one that does. Recorded as the
// names given there. On the program's thread only.
DirTablePtr KeepGivenNames(const std::string& hostDir, DirTablePtr table);
