// What a hosted back-end gives the host layer: the few host calls beneath the drive
// view, the names given in a run, the PATH view, the clock, the memory arena and the
// start-up checks. Each back-end (posix/, and any other one) implements every call here
// once; the layer reaches its host through nothing else. Host paths are host bytes
// (UTF-8) in the host's own form; the layer joins and splits them only through
// HostChild and HostSeparator. Left to the back-end besides: the DOS services that
// reach files and programs (the searches with their attributes, opening, writing,
// erasing and stamping files, DosExec's start and wait), HostStart, HostStamp and
// StatDriveFile, the break and the status table; the layer gives them its rules
// (filerules.h, execrules.h, startup.h, dosclock.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "dos.h"
#include "driveview.h"

// ---- Directories ----------------------------------------------------------------------
// HostKind: driveview.h.
// An open directory: a descriptor, or a search handle. Defined by the back-end.
class HostDir;
// Opens a directory to read, never through a link or reparse point, again after an
// interrupted call: 0, or the DOS status of the failure.
uint16_t OpenHostDir(const std::string& hostDir, HostDir*& dir);
// Every entry but "." and "..", as host names in ascending byte order with the kind of
// each (parallel). False when no directory is open there; a read error part way keeps
// what came.
bool ReadHostDir(HostDir& dir, std::vector<std::string>& names, std::vector<HostKind>& kinds);
void CloseHostDir(HostDir* dir);

// The kind of an entry by its host path, a link not followed: Unknown when it cannot
// be told (it has gone).
HostKind HostKindOf(const std::string& hostPath);

// ---- Paths ----------------------------------------------------------------------------
// The separator of host path components ('/' on Linux) and of the entries of the
// host's PATH (':' on Linux).
extern const char HostSeparator;
extern const char HostPathListSeparator;
// HostChild, the host path of a name in a host directory: public/driveview.h. The
// root of the host's filesystem is "/" (the program drive's root).
// The real path of a directory (no links, no "." or ".."); false, with the host's
// reason in why, when it cannot be had.
bool RealHostDir(const std::string& path, std::string& real, std::string& why);
// The working directory, as RealHostDir gives it.
bool HostWorkingDir(std::string& dir, std::string& why);
// The directory of the running program's own file; empty when it cannot be told.
std::string OwnProgramDir();

// ---- Environment and time -------------------------------------------------------------
// The value of a host environment variable; false when it is not set.
bool HostEnv(const char* name, std::string& value);
// The local date and time now, for DosGetDate and DosGetTime.
struct HostNow {
    DateTime Local;
    uint8_t WeekDay;     // 0 Sunday
    uint8_t Hundredths;
};
HostNow HostNowTime();

// ---- The memory arena's pages ---------------------------------------------------------
// Address space only, no host memory taken: bytes of it, or null when the host will not
// give that much (the arena asks again for less).
void* ReservePages(uint32_t bytes);
// Makes a page range readable and writable, zero where it was never used or given back;
// false when the host has not the memory.
bool UsePages(void* at, uint32_t bytes);
// Makes a page range unreachable and gives its host memory back.
void DropPages(void* at, uint32_t bytes);

// ---- The run's names file (given.h) --------------------------------------------------
// One file of the back-end's where the names a run gave wait (the layer writes and reads
// it by offset), which it hands to the programs the run starts (on Linux a memfd whose
// descriptor DOSNAMES names), so that they reach each file by the name it was given.
// Takes the file handed to this program by the run that started it: false when none was.
bool TakeHandedNamesFile();
// Makes a new, empty one; false when it cannot.
bool MakeNamesFile();
bool NamesFileOpen();
void CloseNamesFile();
// Its size, or -1 when it cannot be told.
int64_t NamesFileSize();
// Reads or writes count bytes at an offset, again after an interrupted call: the bytes
// done, or -1.
int64_t ReadNamesFile(char* to, size_t count, uint64_t at);
int64_t WriteNamesFile(const char* from, size_t count, uint64_t at);
// Cuts it to size; false when it cannot.
bool CutNamesFile(uint64_t size);

// ---- The back-end's own services the layer calls --------------------------------------
// Calls the break handler when Ctrl-C came since the last check (every DOS operation
// checks on entry).
void CheckBreak();
// Writes out what the back-end gathered of standard output, before a line of its own
// goes to standard error (errline.h).
void SendStdOutput();
// Writes one of the layer's lines (host bytes, UTF-8) to standard error: the bytes
// themselves, or on a console the same text in its own code page.
void SendStdError(const char* text, size_t len);
