// KEEPUP's own error exits, numbered between the shared code's.
#pragma once

#include <stdint.h>

#include "console.h"

enum KeepupError : uint8_t {
    ErrTailTooLong = ErrTooManyParms,  // the PKZIP command tail is longer than DOS passes
    ErrIo = 7,               // the list file, or PKZIP could not be started
    ErrArchiverFailed = 8,   // PKZIP ran and failed: no usage text, the run's last code
    ErrNoArchiver = 9,       // no PKZIP.EXE found
    ErrNoQuote = 10,         // the archiver parameters' closing quote is missing
};

// A non-zero status of a file operation or of the PKZIP start ends the run: error 7
// shows the status.
void CheckIoStatus(uint16_t status);
