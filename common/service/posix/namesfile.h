// The run's names file (host/given.h) over Linux: a memfd, which the programs a run
// starts inherit, its descriptor named by DOSNAMES.
#pragma once

#include <string>
#include <vector>

// The environment of a program about to run: this one's, and DOSNAMES naming the
// descriptor it inherits, the names file with every name given so far; without it when
// they cannot be written. The program reads there only the directories it reads, and
// writes there the tables it lets go. The descriptor is closed when this ends.
class NamesForChild {
public:
    NamesForChild();
    ~NamesForChild();
    NamesForChild(const NamesForChild&) = delete;
    NamesForChild& operator=(const NamesForChild&) = delete;
    char** Environment() { return Env.data(); }

private:
    int Fd = -1;
    std::string Entry;  // DOSNAMES=<descriptor>
    std::vector<char*> Env;
};
