// The list file PKZIP reads: one path per line, in the current directory, written
// through a small buffer while the walk goes on. Every failure ends the run with error 7.
#pragma once

#include "shortstr.h"

inline constexpr char ListFileName[] = "KEEPUP.DAT";

// Create (or truncate) it before the walk and close it after.
void CreateListFile();
void CloseListFile();
// One line: the directory text (ending in "\") and the name.
void ListFile(StrView dir, StrView name);
// PKZIP could not be run on it (not found, not started): it stays for a rerun.
void KeepListFile();
// Erases it once PKZIP has read it; error 7 when it cannot be.
void EraseListFile();
// The end step of every run: a list file this run made and no PKZIP will read goes.
void DropListFile();
