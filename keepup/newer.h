// KEEPUP's part of the walk: the newer-file filter and the per-file action that reports
// a file and lists it for PKZIP. Selected files are never gathered in memory; each is
// reported and listed the moment the walker meets it.
#pragma once

#include <stdint.h>

#include "dos.h"
#include "shortstr.h"

// The walker's file filter: the entry's stamp is at or after Backup.LowerBound.
bool IsNewer(StrView path, const DirEntry& entry);
// The walker's file action: counts the size in Backup.TotalSize, writes the report line
// and, unless the run is log-only, the file's path to the list file. Every queued file
// counts.
bool QueueFile(StrView dir, StrView name, const DirEntry& entry);
// The report line is "QUEUE: ", the directory, then these fields: the name padded to
// 12, date, time and size.
Str QueueFields(StrView name, PackedStamp stamp, uint32_t size);
