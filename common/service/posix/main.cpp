// The host programs' start: the back-end first, then the program's own entry.
#include "dos.h"
#include "host.h"

int main(int argc, char** argv)
{
    HostStart(argc, argv, ProgramLoad);
    ProgramEntry();
    DosExit(0);
}
