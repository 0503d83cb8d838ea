// Splitting DOS paths and reading the command line's words.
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

// The command tail's words (NextWord).
uint8_t ParamCount();
void ParamStr(uint8_t n, Str& word);  // word n, from 1; empty past the last
