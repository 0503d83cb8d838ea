// Host directory searches behind DosFindFirst and DosFindNext.
#pragma once

#include <stdint.h>
#include <sys/stat.h>

#include <string>

#include "shortstr.h"

// A file is read-only for DOS when nobody may write it: no write permission bit at all.
// DOS refuses to write to or erase it; the host would let root do it.
bool ReadOnly(const struct stat& st);

// Ends every open search (their directories are closed); for a new start.
void EndSearches();

// The current entry of an open search, by the entry's host path: the stat the search
// made of it, and where it lies. A file opened right after the search found it needs
// no stat of its own, and is reached through the search's open directory.
struct SearchRef {
    uint8_t Slot = 0;
    uint32_t Tag = 0;  // 0: none
};
struct CurrentEntry {
    struct stat St;
    SearchRef Search;  // the entry is the last component of its host path there
};
bool FindCurrentEntry(const std::string& hostPath, CurrentEntry& entry);
// The same for a DOS path on drive C: that names the entry as its search was typed: the
// search's directory as typed, then the entry's DOS name (a walk acting on what it
// found). Its host path is the one the search found it by, whatever a path resolved
// now would reach.
bool FindCurrentByDosPath(StrView path, std::string& hostPath, CurrentEntry& entry);
// The descriptor of that search's directory while the search is open, else -1.
int SearchDirFd(const SearchRef& search);
