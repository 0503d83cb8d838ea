// An in-memory DOS service layer for the fuzzers and for the tests of the core's own
// rules: the whole of dos.h in the test's own process. The command tail, the
// environment, the current directory and the clock come from the setup (the fuzz
// input); standard output is collected in a buffer; the memory block is a small
// simulated arena; DosExit jumps back to the harness with the exit code.
//
// The drive holds the entries of the setup's tree and nothing else: a directory that is
// not in it is an empty one, so on an empty tree the walker meets no entry and KEEPUP
// finds no PKZIP. A Ctrl-C can be reported on entry to any one DOS call. Files can
// still be created, written, opened, closed and erased: they live in a map for the run. A misuse of the layer (a far access outside the block, a write to or
// close of a handle that is not open) traps, so the fuzzer reports it as a crash.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dos.h"
#include "entry.h"

// One entry of the drive. A directory's entries are found in byte order of their names,
// as the host lists them, after its "." and ".." (the root has none).
struct FakeEntry {
    std::string Path;            // from the root, upper case: "\\DIR\\NAME.EXT"
    uint8_t Attr = AttrArchive;  // AttrDirectory for a directory
    PackedStamp Time = 0;
    uint32_t Size = 0;
    uint16_t SearchFails = 0;    // a directory: its search ends with this status at once
};

struct FakeSetup {
    std::string Tail;                          // cut to 126 characters
    std::map<std::string, std::string> Env;    // upper-case names
    std::string CurrentDir = "C:\\";
    DosDate Date{1992, 6, 15, 1};
    DosTime Time{13, 45, 30, 0};
    bool StdoutIsDevice = false;
    uint32_t StdoutRoom = UINT32_MAX;          // bytes handle 1 stores before writes fail
    uint32_t BreakAt = 0;  // Ctrl-C is reported on entry to the n-th DOS call (0: never)
    std::vector<FakeEntry> Tree;
};

struct FakeResult {
    int Exit = -1;
    std::string Stdout;         // what handle 1 stored
    std::string AfterFailure;   // what was written to handle 1 once it had no room left
    std::map<std::string, std::string> Files;  // the drive's files at the end
    int OpenHandles = 0;        // file handles (not 0 to 4) still open at the end
    int Execs = 0;              // programs run
    bool Broke = false;         // the Ctrl-C was reported
};

// Runs entry (a program's ProgramEntry) once on a fresh fake machine laid out for load.
// The entry must end through DosExit; returning from it traps.
FakeResult FakeRun(const FakeSetup& setup, const LoadRequest& load, void (*entry)());

// The same with any piece of the core as the entry: body starts the run (RunStart) and
// ends it (EndRun); a body that returns exits with code 0 at once, as DosExit(0) does.
// A run ends by a jump out of the body, so nothing the body holds may need a destructor.
FakeResult FakeRunBody(const FakeSetup& setup, const LoadRequest& load,
                       const std::function<void()>& body);

// From inside a run: a Ctrl-C is reported on entry to the next DOS call, as a key
// typed now would be; every write to handle 1 from now on fails, as on a full disk.
void FakeBreakNext();
void FakeFailStdoutNow();

// Lays out the fake machine without running anything, for fuzzers that call core
// functions directly.
void FakeStart(const FakeSetup& setup, const LoadRequest& load);
