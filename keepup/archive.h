// The PKZIP run at the end of a KEEPUP run that is not log-only.
#pragma once

// Finds PKZIP.EXE, gives the heap back, runs PKZIP on the list file, erases the list
// file and ends the run (exit code 0, or 11 when the walk passed over directories, or
// error 7 or 9). PKZIP's own exit code is not read.
[[noreturn]] void RunArchiver();
