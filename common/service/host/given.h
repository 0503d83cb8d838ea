// The DOS names a run has given in each host directory. A name once given keeps its
// host name while that host name exists, however the directory changes beside it: a
// host name made since (one that sorts before it, or shares its upper-case form or its
// alias) takes what is left. Once its host name is gone the name reaches nothing, and
// no other host name gets it in the run (the same host name back takes it again). The
// programs a run starts take the names over, so that the archiver reading KEEPUP's list
// reaches each file under the name it was listed by, or none.
// A directory read for the first time gets the names of AssignDosNames alone, so a
// directory nobody changes shows the same names in every run.
#pragma once

#include <string>
#include <vector>

#include "drive.h"

// The names a run has given stay in memory only for the directories it gave them in
// last, within these bounds (the newest table stays however large); those of the others
// wait in a file and are read back when their directory is read again, so memory keeps
// of each directory a run reads only where its names lie there.
constexpr size_t GivenTableLimit = 256, GivenNameLimit = 2048;

// NameDirTable and KeepGivenNames, which the drive calls: drive.h.

// The number of names whose tables are held in memory, those waiting to be written too.
size_t GivenNamesHeld();

// Forgets the names given and takes over those handed to this program by the run that
// started it (DOSNAMES, below). At start-up.
void StartGivenNames();

// Writes every name given so far to the names file, for a program about to run that is
// handed it (the back-end's NamesForChild); false when they cannot all be written, and
// the file is then not to be handed over. The program may add to the file: its end is
// read again before this one writes there next.
bool HandNamesOver();
