// What every operation of the host back-end shares: the one table from host errors to
// DOS statuses, and Ctrl-C, which DOS reports during its calls and so do we (so is a
// SIGTERM or SIGHUP: the run ends as at Ctrl-C).
#pragma once

#include <errno.h>
#include <stdint.h>
#include <sys/types.h>

// The DOS status for a host errno; writing tells a full disk (101) from a full directory.
uint16_t StatusOf(int err, bool writing = false);

// Writes all of data to fd (again after a partial write): 0, or the status of the
// failure (101 when nothing more was stored).
uint16_t WriteAll(int fd, const char* data, size_t count);

// Calls the break handler of DosTakeVectors when Ctrl-C came since the last check.
// Every DOS operation of the back-end checks on entry and after each blocking call.
void CheckBreak();

// Runs a system call again after EINTR, checking for Ctrl-C each time it is cut short.
template <class Call>
auto Retry(Call call)
{
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
        CheckBreak();
    }
}

// Ctrl-C belongs to a child program while it runs (GiveBreakToChild before it
// starts, HeedBreak once it has ended): the terminal's reaches the child itself, and a SIGINT
// sent to this program alone is passed on to it, with no break for this program. A
// SIGTERM or SIGHUP that comes for this program alone is passed on to the child's
// process too (WatchChild, once it is known), and the break is taken once the child
// has ended.
void GiveBreakToChild();
void WatchChild(pid_t pid);
void HeedBreak();
