// A stop asked for by SIGINT, SIGTERM or SIGHUP (on Windows Ctrl-C, Ctrl-Break or the
// console's end). The handler only records it, as a signal handler may do no more;
// every wait of the run looks at it at least once per StopPoll (the workers' and the
// writer's waits) or is woken by it (a read from the terminal), so that a stop ends the
// run within a second.
#pragma once

#include <sys/types.h>

#include <chrono>

constexpr std::chrono::milliseconds StopPoll{100};

// Installs the handlers (hostcalls.h); interrupted system calls restart, each wait
// checks for itself.
void CatchStops();
void RequestStop();
bool StopRequested();

// A read() from fd (the terminal or standard input) whose wait a stop ends: the bytes
// read, 0 at the end of input or at a stop (StopRequested() tells them apart), -1 at a
// read error (errno says which). Each host's source of hostcalls.h holds it.
ssize_t ReadUnlessStopped(int fd, void* buf, size_t size);
