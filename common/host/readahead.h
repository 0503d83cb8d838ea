// Directories read ahead for a breadth-first walk. A search notes each subdirectory it
// returns, with its stat; such a walk searches them next in that order. Once a search
// meets the directory expected first, helper threads read the next ones expected, with
// the stats such a search makes (of every name, or only where d_type leaves the kind
// open: its file details are always stat'ed afresh), while the walk goes on. The search
// still opens each directory itself, and takes what was read ahead only while the
// directory's own stat is still the one it had when it was noted (any entry made,
// removed or renamed since changes it); else it reads the directory afresh. What it
// takes is the stat of each name read a moment earlier. Without a second processor
// nothing is read ahead.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "drive.h"

struct AheadStat {
    bool Found;       // false: the name could not be stat'ed
    struct stat St;
};

struct AheadDir {
    struct stat Seen;              // the directory's stat when it was noted
    DirTablePtr Table;
    std::vector<AheadStat> Stats;  // of each of Table->Host (not Found: not stat'ed)
    AheadStat Parent;              // of ".."
};

// Notes a subdirectory that a search returned, with the stat it returned it by; every
// name is stat'ed ahead when statAll, else only those d_type leaves open.
void ExpectDir(const std::string& hostDir, const struct stat& st, bool statAll);
// What was read ahead for the directory a search begins, or null; waits while the
// helpers are still reading it. The caller checks it against the directory's stat now.
std::shared_ptr<const AheadDir> TakeAhead(const std::string& hostDir, bool statAll);
bool StillSame(const AheadDir& dir, const struct stat& now);
// Drops what is expected and read ahead; after anything that may change the drive.
void ForgetAhead();
