// A stop asked for by SIGINT, SIGTERM or SIGHUP. The handler only records it, as a
// signal handler may do no more; every wait of the run looks at it at least once per
// StopPoll (the workers' and the writer's waits) or is woken by it (a read from the
// terminal polls StopFd), so that a stop ends the run within a second.
#pragma once

#include <chrono>

constexpr std::chrono::milliseconds StopPoll{100};

// Installs the handlers; interrupted system calls restart, each wait checks for itself.
void CatchStops();
void RequestStop();
bool StopRequested();
// Becomes readable at a stop: for a wait in poll(). -1 before CatchStops.
int StopFd();
