// KEEPUP's part of the walk: the newer-file filter, the per-file action that reports a
// file and lists it for PKZIP, and the list file itself. Selected files are never
// gathered in memory; each is reported and listed the moment the walker meets it.
#pragma once

#include <stdint.h>

#include "dos.h"
#include "shortstr.h"

// The list file PKZIP reads: one path per line, in the current directory.
inline constexpr char ListFileName[] = "KEEPUP.DAT";

// Sum of the sizes of the queued files: 64 bits, so that a host drive cannot wrap it.
extern uint64_t TotalSize;

// The walker's file filter: the entry's stamp is at or after ParmStamp.
bool IsNewer(StrView path, const DirEntry& entry);
// The walker's file action: counts the size, writes the report line and, unless the run
// is log-only, the file's path to the list file.
void QueueFile(StrView dir, StrView name, const DirEntry& entry);
// The report line: "QUEUE: ", directory, name padded to 12, date, time and size.
Str QueueLine(StrView dir, StrView name, PackedStamp stamp, uint32_t size);

// Create (or truncate) and close the list file; a failure ends the run with error 7.
void CreateListFile();
void CloseListFile();
// A non-zero status of a file operation or of the PKZIP start ends the run: error 7
// shows the status.
void CheckIoStatus(uint16_t status);
