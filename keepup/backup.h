// One KEEPUP run's own state, in one place beside the shared code's (run.h): the entry
// clears it first, so that every run starts from the same state.
#pragma once

#include <stdint.h>

#include "dos.h"
#include "shortstr.h"

struct BackupRun {
    Str ZipName;             // the archive name, as parsed and completed
    Str ZipParms;            // the parameters for PKZIP, from between the double quotes
    PackedStamp LowerBound;  // the lower bound of the selection: the stamp parsing resolved
    // Sum of the sizes of the queued files: 64 bits, so that a host drive cannot wrap it.
    uint64_t TotalSize;
};

extern BackupRun Backup;
