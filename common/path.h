// Splitting DOS paths and reading the command line's words.
#pragma once

#include <stdint.h>

#include "shortstr.h"

struct PathParts {
    ShortStr<67> Dir;  // up to and including the last "\" or ":"
    ShortStr<8> Name;  // up to the first "." after the directory
    ShortStr<4> Ext;   // from that "." on
};
PathParts SplitPath(StrView path);

// The command tail split at every run of characters at or below the space; no quoting.
uint8_t ParamCount();
void ParamStr(uint8_t n, Str& word);  // word n, from 1; empty past the last
