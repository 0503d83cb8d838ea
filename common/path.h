// Splitting DOS paths into directory, name and extension.
#pragma once

#include <stdint.h>

#include "dos.h"
#include "shortstr.h"

struct PathParts {
    ShortStr<DosDirMax> Dir;  // up to and including the last "\" or ":"
    ShortStr<8> Name;  // up to the first "." after the directory
    ShortStr<4> Ext;   // from that "." on
};
PathParts SplitPath(StrView path);
// The characters of path up to and including its last "\" or ":" (0: a bare name).
uint8_t DirLength(StrView path);
