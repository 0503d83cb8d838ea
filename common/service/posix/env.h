// The program's command tail and environment as DOS would hold them.
#pragma once

// Keeps the arguments: argv[1..] joined by single blanks. False, and nothing kept, when
// they do not fit the 126 characters of a DOS command tail: no DOS program could be
// given that line, and cut it would lose its last switches.
bool KeepArguments(int argc, char** argv);
