// Start and end of a host run: the drive, the arguments, the memory; the exit; and the
// code locations of the run-failure report.
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "clock.h"
#include "drive.h"
#include "env.h"
#include "errline.h"
#include "files.h"
#include "given.h"
#include "host.h"
#include "memory.h"
#include "outblock.h"
#include "search.h"

namespace {

constexpr int StartFailure = 3;

[[noreturn]] void Fail(const char* program, const std::string& message)
{
    ErrorLine("%s: %s\n", program, message.c_str());
    _exit(StartFailure);
}

bool Inside(const std::string& path, const std::string& root)
{
    if (root == "/")
        return true;
    return path.compare(0, root.size(), root) == 0
           && (path.size() == root.size() || path[root.size()] == '/');
}

} // namespace

void HostStart(int argc, char** argv, const LoadRequest& load, HostWords words)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "dos";
    if (const char* slash = strrchr(program, '/'))
        program = slash + 1;
    // A write to a closed pipe is a failed write (status 160), not the end of the run.
    signal(SIGPIPE, SIG_IGN);
    // A write past the file-size limit is a short write (status 101), not the end either.
    signal(SIGXFSZ, SIG_IGN);
    StartClock();
    EndSearches();
    StartFiles(program);
    StartGivenNames();  // before the drive's first directory is read

    char here[PATH_MAX], real[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr || realpath(here, real) == nullptr)
        Fail(program, std::string("cannot read the working directory: ") + strerror(errno));
    std::string cwd = real;
    // Without DOSDRIVE the drive is the working directory itself, so that no run,
    // /G included, reaches above the directory it was started in.
    std::string root = cwd;
    const char* drive = getenv("DOSDRIVE");
    if (drive != nullptr && *drive != '\0') {
        if (realpath(drive, real) == nullptr)
            Fail(program, std::string("drive C: (DOSDRIVE=") + drive + "): " + strerror(errno));
        root = real;
    }
    if (!Inside(cwd, root))
        Fail(program, "the working directory " + cwd + " lies outside drive C: (" + root + ")");
    MapDrive(root, cwd);
    // DOS holds no current directory longer than DosDirMax characters: cut, it would
    // name another directory, and the run would act there.
    std::string dosCwd = DosPathOf(cwd);
    if (dosCwd.size() > DosDirMax)
        Fail(program, "the working directory " + cwd + " is too deep for DOS: " + dosCwd + " has " +
                          std::to_string(dosCwd.size()) + " characters, at most " +
                          std::to_string(DosDirMax) + " allowed");
    if (!KeepArguments(argc, argv, words))
        Fail(program, "the command line does not fit the " + std::to_string(DosTailMax) +
                          " characters of a DOS command tail");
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
