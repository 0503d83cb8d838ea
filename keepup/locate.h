// Finding an executable program from its base name, the way DOS would run it: the
// given (or current) directory first, then each PATH entry in order; in each
// directory .COM wins over .EXE, which wins over .BAT. Nothing is cached.
#pragma once

#include "shortstr.h"

// The full path of the first program found (directory as given + the name as stored on
// the disk), or an empty text. Any extension in name is ignored.
Str FindProgram(StrView name);
// The same search along the given list of ";"-separated directories instead of PATH.
Str FindProgramOn(StrView name, StrView pathList);
