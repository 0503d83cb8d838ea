// Host directory searches behind DosFindFirst and DosFindNext.
#pragma once

#include <string>

struct stat;

// Ends every open search (their directories are closed); for a new start.
void EndSearches();

// The stat an open search made of its current entry, by the entry's host path: a file
// opened right after the search found it needs no stat of its own. False when none has.
bool CurrentEntryStat(const std::string& hostPath, struct stat& st);
