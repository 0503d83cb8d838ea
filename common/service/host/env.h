// The program's command tail and environment as DOS would hold them.
#pragma once

#include <string>

#include "dos.h"
#include "entry.h"

// The command tail of argv[1..] by the program's rule (dos.h). With DashesQuoted a
// word holding a double quote stays where it is, and so does every word of a line
// whose first double quote is never closed: the program reports that line as typed.
std::string CommandLine(int argc, char** argv, HostWords rule);

// Keeps the command tail CommandLine makes. False, and nothing kept, when it does not
// fit the 126 characters of a DOS command tail (quotes the rule adds count): no DOS
// program could be given that line, and cut it would lose its last switches.
bool KeepArguments(int argc, char** argv, HostWords rule);
