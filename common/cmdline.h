// The command tail's words, counted and taken one at a time as DOS hands the tail over;
// words are split by NextWord (text.h), with no quoting.
#pragma once

#include <stdint.h>

#include "shortstr.h"

uint8_t ParamCount();
void ParamStr(uint8_t n, Str& word);  // word n, from 1; empty past the last
