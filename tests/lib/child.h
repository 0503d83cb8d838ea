// Runs a piece of the core in a child process, as the programs run: the host back-end
// started with a command line, an environment and a temporary drive C:, standard output
// in a pipe (or a given file). The core ends the process itself (EndRun, RaiseError, a
// failed console line), so the parent sees what a user would: the lines and the exit code.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lines.h"

struct ChildSetup {
    std::vector<std::string> Args;                            // argv[1..], joined by blanks
    std::vector<std::pair<std::string, std::string>> Env;     // set in the child
    std::string StdoutPath;                                   // empty: a pipe to the parent
    uint16_t HeapParagraphs = 0x1000;                         // asked for at load
    std::string Drive;  // a prepared drive C:; empty: a fresh, empty one for this run
    std::string Cwd;    // the current directory, relative to the drive's root
};

struct ChildResult {
    int Exit;       // the exit code, -1 when the child did not exit
    Lines Out;      // standard output cut at CR LF; a last partial line is marked
    std::string Err;  // standard error, as the back-end or a test hook wrote it
};

// The child first unsets the variables the tests' program descriptions read
// (KEEPUP, REDATER), then applies setup.Env.
ChildResult RunInChild(const ChildSetup& setup, const std::function<void()>& body);
