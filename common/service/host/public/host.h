// Host-only start-up of a hosted back-end (each gives it): sets up the host, makes the
// host layer's start-up checks (startup.h: maps the drive, keeps the arguments) and lays
// out the simulated conventional memory with the program's load block.
//
// Drive C: is the directory named by DOSDRIVE, else (unset or empty) the working directory
// itself; the working directory is DOS's current directory.
// DOSMEMORY=<KB> makes conventional memory smaller than 640 KB (see memory.h).
// DOSEXECLOG=<file> records every program run: block sizes and command tail (execrules.h).
// DOSNAMES=<descriptor> hands over the DOS names the run that started this program gave
// (given.h); each program run gets it from here.
// HostStart may be called again (the tests do): it starts everything afresh.
#pragma once

#include "dos.h"
#include "entry.h"

// Ends the process with exit code 3 and a message on standard error when the working
// directory lies outside the drive. words is the program's rule for its command tail.
void HostStart(int argc, char** argv, const LoadRequest& load, HostWords words = HostWords::Joined);
