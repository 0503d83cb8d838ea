// The PKZIP run at the end of a KEEPUP run that is not log-only.
#pragma once

// Refuses (error 2) a run whose PKZIP command tail, ZipName + " @KEEPUP.DAT " + ZipParms,
// is longer than DOS passes to a program. Called once the settings are known, before
// anything is written: cut, the tail would lose a password's end or the list file's name.
void CheckArchiverTail();

// Finds PKZIP.EXE, gives the heap back, runs PKZIP on the list file, erases the list
// file and ends the run: exit code 8 when PKZIP ended with a code other than 0 or was
// broken off, else 11 when the walk passed over directories, else 0; or error 7 or 9.
[[noreturn]] void RunArchiver();
