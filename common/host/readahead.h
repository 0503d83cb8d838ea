// Stats read ahead for a breadth-first walk. A search that stats all its entries notes
// each subdirectory it returns; such a walk searches them next in that order. Once a
// search meets the directory expected first, a helper thread reads and stats the one
// expected after it while the walk handles this one, so that the walk finds the stats
// ready. The search still reads each directory afresh: what it takes from here is the
// stat of a name read a moment earlier, and a name missing here is stat'ed as usual.
// Without a second processor nothing is read ahead.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct AheadStat {
    bool Found;       // false: the name could not be stat'ed
    mode_t Mode;
    dev_t Dev;
    time_t Mtime;     // seconds
    uint64_t Size;
};

// Every name of one directory, ".." included, in ascending byte order.
using AheadDir = std::vector<std::pair<std::string, AheadStat>>;

// Notes a subdirectory that a search returned.
void ExpectDir(const std::string& hostDir);
// The stats read ahead for the directory a search begins, or null; waits while the
// helper is still reading it.
std::shared_ptr<const AheadDir> TakeAhead(const std::string& hostDir);
const AheadStat* FindAhead(const AheadDir& dir, const char* hostName);
// Drops what is expected and read ahead; after anything that may change the drive.
void ForgetAhead();
