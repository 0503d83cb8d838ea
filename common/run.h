// One run's state, in one place: what the parser and the walker keep from the start of
// a run to its end (the walk's queue and search entry live only while it walks).
// RunStart clears it, so that a run that starts in a process where another has already
// ended (the tests, the fuzzers) starts as the first did. Each program keeps its own
// part of a run the same way, in one structure in its own folder that it clears first.
#pragma once

#include <stdint.h>

#include "parms.h"

struct RunState {
    RunSettings Settings;  // read once from the environment variable and the command line
    int32_t FileCount;     // files the file action counted
    // Directories and entries the walk could not look into, each reported with its own
    // line as it met them: a path too long for a search or a text, a directory that
    // could not be read, a search that failed part way.
    int32_t PassedOver;
};

extern RunState ThisRun;
