// Host-only start-up of the POSIX back-end: maps the drive, keeps the arguments and
// lays out the simulated conventional memory with the program's load block.
#pragma once

#include "dos.h"

// Ends the process with exit code 3 and a message on standard error when the working
// directory lies outside the drive.
void HostStart(int argc, char** argv, const LoadRequest& load);
