// The run's settings, read once from the environment variable and the command line.
#pragma once

#include <stdint.h>

#include "dos.h"
#include "shortstr.h"

struct RunSettings {
    bool fLog;
    bool fGlobal;
    Str DateParm;
    Str TimeParm;
    Str ZipName;   // KEEPUP
    Str ZipParms;  // KEEPUP
    Str Mask;      // REDATER
};

extern RunSettings Settings;
extern PackedStamp ParmStamp;  // the requested date and time

// Fills Settings and ParmStamp or ends the run through RaiseError.
void ParseParms();
void ResolveDate();
void ResolveTime();
void DumpSettings();
