// Directories read ahead for a breadth-first walk. A search notes each subdirectory it
// returns, with its stat; such a walk searches them next in that order. Once a search
// meets the directory expected first, helper threads read the next ones expected that
// are to be read ahead (names and the stat of each, or for a search by names the
// names alone) while the walk goes on; a search that must wait for a helper reads the
// next ones that none has begun. The search still opens each directory itself. Stats
// read ahead it takes only while the directory's own stat is still the one it had
// when it was noted (any entry made, removed or renamed since changes it), else it
// reads the directory afresh; what it takes is the stat of each name read a moment
// earlier. Names alone it takes as they were read a moment earlier, without that stat
// of the directory: a search by names stats each entry it gives details of afresh,
// and skips one that has gone. Without a second processor nothing is read ahead.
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
    DirTablePtr Table;
    bool Stated = false;           // the stats were read too
    std::vector<AheadStat> Stats;  // of each of Table->Host, where Stated
    AheadStat Parent;              // of "..", where Stated
};

// Notes a subdirectory that a search of parent returned, by its host and DOS names,
// with the stat it returned it by; one for a search by names is read ahead without the
// stat of each name.
void ExpectDir(const std::string& parent, const std::string& hostName, const char* dosName,
               const struct stat& st, bool namesOnly);
// The host name of the subdirectory dosName of parent, where it is the directory the
// walk is to search next as it was noted; else null. A breadth-first walk reaches a
// directory long after its parent was searched: its parent's table has left the cache
// by then, and reading it again only to find this name would read most directories
// twice.
const char* ExpectedHostName(const std::string& parent, const char* dosName);

struct AheadTake {
    bool Expected = false;                // it was noted; Seen is that stat
    struct stat Seen = {};
    std::shared_ptr<const AheadDir> Dir;  // what was read ahead, or null
};
// What is known of the directory a search begins; waits while the helpers are still
// reading it. The caller checks Dir against the directory's stat now (StillSame).
AheadTake TakeAhead(const std::string& hostDir);
bool StillSame(const struct stat& seen, const struct stat& now);
// Drops what is expected and read ahead; after anything that may change the drive.
void ForgetAhead();
// Makes the drive's cache tell the read-ahead when it is dropped (ForgetAhead), and ask
// it for the next directory of a walk (ExpectedHostName): at start-up.
void WatchAhead();
