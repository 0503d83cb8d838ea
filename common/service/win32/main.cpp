// The Windows programs' start: the command line as Windows gives it, read into the
// words a Linux shell would hand the program, then the host options, the back-end and
// the program's own entry. PROGRAM_NAME and PROJECT_VERSION come from the build.
#include <windows.h>

#include <string>
#include <vector>

#include "cmdline.h"
#include "dos.h"
#include "entry.h"
#include "host.h"
#include "options.h"

namespace {

// The program's name as its messages give it on Linux: no directory, no ".exe".
std::string RunNameOf(const std::string& typed)
{
    std::string name = typed.substr(typed.find_last_of("\\/:") + 1);
    if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0)
        name.resize(name.size() - 4);
    return name;
}

} // namespace

int main()
{
    std::vector<std::string> words = CommandLineWords(GetCommandLineW());
    words[0] = RunNameOf(words[0]);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    TakeHostOptions(argc, argv.data(), PROGRAM_NAME, PROJECT_VERSION);
    HostStart(argc, argv.data(), ProgramLoad, ProgramHostWords);
    ProgramEntry();
    DosExit(0);
}
