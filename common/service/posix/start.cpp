// Start and end of a host run: the drive, the arguments, the memory; the exit; and the
// code locations of the run-failure report.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include "clock.h"
#include "files.h"
#include "given.h"
#include "host.h"
#include "memory.h"
#include "outblock.h"
#include "readahead.h"
#include "search.h"
#include "startup.h"

void HostStart(int argc, char** argv, const LoadRequest& load, HostWords words)
{
    const char* program = RunName(argc, argv);
    // A write to a closed pipe is a failed write (status 160), not the end of the run.
    signal(SIGPIPE, SIG_IGN);
    // A write past the file-size limit is a short write (status 101), not the end either.
    signal(SIGXFSZ, SIG_IGN);
    StartClock();
    EndSearches();
    StartFiles(program);
    StartGivenNames();  // before the drive's first directory is read
    WatchAhead();

    StartDrive(program, argc, argv, words);
    LayOutMemory(load);
}

// Gathered standard output that fails at the end makes its status the exit code, as a
// last block that cannot be written does; Ctrl-C keeps 255.
[[noreturn]] void DosExit(uint8_t code)
{
    uint16_t status = EndStdOutput();
    _exit(status != 0 && code != 255 ? uint8_t(status) : code);
}

// The offset from the start of the executable's image: the same for the same call site
// of the same binary, wherever the loader put it.
uint32_t DosCodeLocation(const void* address)
{
    Dl_info info;
    if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
        return 0;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)
                                 - reinterpret_cast<uintptr_t>(info.dli_fbase));
}
