// The checks and the record of a program run on every host, around the back-end's own
// start and wait (DosExec).
#pragma once

#include <string>
#include <vector>

#include "drive.h"

// The program's path within DosPathMax (a longer one is not found: cut, it could name
// another program) and the tail within DosTailMax (InvalidData), then the program an
// existing entry on drive C: or the program drive: 0 with file filled, or the status.
// The back-end still checks that it is a regular file.
uint16_t CheckExec(StrView path, StrView tail, FilePlace& file);

// DOSEXECLOG=<host file> (for tests): every program started appends a line
// "<held> <loaded> <tail>": the paragraphs this program holds while the child runs, the
// paragraphs it was loaded with, and the command tail exactly as the child is given it.
void RecordRun(StrView tail);

// The words of the tail as the program's arguments, split as DOS programs split theirs.
std::vector<std::string> WordsOf(StrView tail);
