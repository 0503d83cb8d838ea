// The host programs' start: the Linux options, the back-end, then the program's own
// entry. PROGRAM_NAME and PROJECT_VERSION come from the build.
#include "dos.h"
#include "entry.h"
#include "host.h"
#include "options.h"

int main(int argc, char** argv)
{
    TakeHostOptions(argc, argv, PROGRAM_NAME, PROJECT_VERSION);
    HostStart(argc, argv, ProgramLoad, ProgramHostWords);
    ProgramEntry();
    DosExit(0);
}
