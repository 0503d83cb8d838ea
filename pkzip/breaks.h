// Reads that a break (Ctrl-C, SIGTERM, SIGHUP) must end. The break handler restarts
// interrupted calls, as the rest of the run wants; while a BreaksEndReads lives, a
// read waiting for the terminal or standard input ends at a break instead.
#pragma once

#include <signal.h>

class BreaksEndReads {
public:
    BreaksEndReads();
    ~BreaksEndReads();
    BreaksEndReads(const BreaksEndReads&) = delete;
    BreaksEndReads& operator=(const BreaksEndReads&) = delete;

private:
    static constexpr int Breaks[] = {SIGINT, SIGTERM, SIGHUP};
    static constexpr int BreakCount = sizeof Breaks / sizeof Breaks[0];
    struct sigaction Restarting[BreakCount];
};
