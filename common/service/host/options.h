// Two habits of Linux command-line tools, kept at the host programs' door: a lone
// --help or -h asks for the usage screen as /? does, and a lone --version names the
// program and the project's version. Any other command line goes to the DOS grammar
// untouched.
#pragma once

// Prints "<name> <version>" and ends the process with exit code 0 for --version;
// makes a lone --help or -h read /? (argv[1] is replaced).
void TakeHostOptions(int argc, char** argv, const char* name, const char* version);
