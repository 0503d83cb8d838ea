// REDATER's file mask. The first command-line word is turned once into a fixed
// 12-character form (name part padded to 8, extension part with its dot padded to 4,
// "?" for any character); each file name found is put into the same form and compared
// position by position. The mask is never handed to DOS.
#pragma once

#include "dos.h"
#include "shortstr.h"

// Parsing hook: the first command-line word as typed becomes Restamp.Mask.
void TakeMask(StrView word);
// Parsing hook once the switches are read (the rest of the words is dropped): a mask
// word that does not begin with "/" and holds a drive or a directory (":" or "\") is
// refused with error 2, after help and the date and time checks.
void RefusePlacedMask(StrView rest);
// The name and extension of path, padded with blanks to 8 and 4 characters.
ShortStr<12> NormalizeName(StrView path);
// The mask form of a command-line word: upper-cased, directory dropped, "*" widened to
// "?" up to the end of its part; no name part at all means every name and extension.
ShortStr<12> NormalizeMask(StrView word);
// REDATER's file filter: whether the file's name fits Restamp.Mask.
bool MatchMask(StrView path, const DirEntry& entry);
