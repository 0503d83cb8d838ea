// The run's settings, read once from the environment variable and the command line.
#pragma once

#include <stdint.h>

#include "dos.h"
#include "shortstr.h"

// What every program takes; each program keeps its own further settings itself and
// gets them through the hooks of its description.
struct RunSettings {
    bool LogOnly;     // /L; dumped as fLog
    bool WholeDrive;  // /G or the environment variable; dumped as fGlobal
    Str DateParm;
    Str TimeParm;
};

// Fills the run's settings (ThisRun.Settings, run.h), hands the program its parts of
// the command line and returns the requested date and time as a stamp, or ends the run
// through RaiseError.
PackedStamp ParseParms();
void DumpSettings();
