// One REDATER run's own state, in one place beside the shared code's (run.h): the entry
// clears it first, so that every run starts from the same state.
#pragma once

#include "dos.h"
#include "shortstr.h"

struct RestampRun {
    Str Mask;              // the mask in its 12-character form
    bool MaskNamesPlace;   // the mask word held a drive or a directory
    PackedStamp NewStamp;  // the stamp parsing resolved, given to every touched file
};

extern RestampRun Restamp;
