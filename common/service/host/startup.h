// The start-up checks of every hosted back-end, made by its HostStart (public/host.h)
// once the host itself is set up: drive C: is the directory DOSDRIVE names, else (unset
// or empty) the working directory itself; the working directory lies inside it and its
// DOS path within DosDirMax characters; the command tail fits DosTailMax. A refusal is
// a line on standard error and exit code 3.
#pragma once

#include <string>

#include "entry.h"

// The program's name for its messages: argv[0] without its directory ("dos" without one).
const char* RunName(int argc, char** argv);

// Maps the drive and keeps the command tail; ends the process on a refusal.
void StartDrive(const char* program, int argc, char** argv, HostWords words);

// Ends the process with exit code 3 after "<program>: <message>" on standard error.
[[noreturn]] void RefuseStart(const char* program, const std::string& message);
