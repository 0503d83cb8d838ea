// The program's command tail and environment as DOS would hold them.
#pragma once

// Keeps the arguments: argv[1..] joined by single blanks, the first 126 characters.
void KeepArguments(int argc, char** argv);
