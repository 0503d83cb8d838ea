#include "startup.h"

#include <stdlib.h>
#include <string.h>

#include "backend.h"
#include "drive.h"
#include "env.h"
#include "errline.h"

namespace {

constexpr int StartFailure = 3;

bool Inside(const std::string& path, const std::string& root)
{
    std::string within = HostChild(root, "");  // the root and its separator
    return path == root || path.compare(0, within.size(), within) == 0;
}

} // namespace

const char* RunName(int argc, char** argv)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "dos";
    if (const char* sep = strrchr(program, HostSeparator))
        program = sep + 1;
    return program;
}

[[noreturn]] void RefuseStart(const char* program, const std::string& message)
{
    ErrorLine("%s: %s\n", program, message.c_str());
    _Exit(StartFailure);
}

void StartDrive(const char* program, int argc, char** argv, HostWords words)
{
    std::string cwd, why;
    if (!HostWorkingDir(cwd, why))
        RefuseStart(program, "cannot read the working directory: " + why);
    // Without DOSDRIVE the drive is the working directory itself, so that no run,
    // /G included, reaches above the directory it was started in.
    std::string root = cwd, drive;
    if (HostEnv("DOSDRIVE", drive) && !drive.empty() && !RealHostDir(drive, root, why))
        RefuseStart(program, "drive C: (DOSDRIVE=" + drive + "): " + why);
    if (!Inside(cwd, root))
        RefuseStart(program, "the working directory " + cwd + " lies outside drive C: (" + root + ")");
    MapDrive(root, cwd);
    // DOS holds no current directory longer than DosDirMax characters: cut, it would
    // name another directory, and the run would act there.
    std::string dosCwd = DosPathOf(cwd);
    if (dosCwd.size() > DosDirMax)
        RefuseStart(program, "the working directory " + cwd + " is too deep for DOS: " + dosCwd + " has " +
                                 std::to_string(dosCwd.size()) + " characters, at most " +
                                 std::to_string(DosDirMax) + " allowed");
    if (!KeepArguments(argc, argv, words))
        RefuseStart(program, "the command line does not fit the " + std::to_string(DosTailMax) +
                                 " characters of a DOS command tail");
}
