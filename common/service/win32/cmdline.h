// The command line as Windows gives it (GetCommandLineW): one string, which every C
// runtime's start-up splits into arguments by the same rule. The programs read it as
// the words a Linux shell would hand them, so that the command tail is made from them
// alike on both hosts (the 126-character rule, the "-" words).
#pragma once

#include <string>
#include <vector>

// The arguments of line, host bytes, the program's own name first. Blanks and tabs
// part them outside double quotes; 2n backslashes before a double quote are n and the
// quote opens or closes, 2n+1 are n and a quote of the argument; a doubled quote
// inside quotes is one; other backslashes are themselves. The program's name is read
// up to the next blank, or between quotes, without escapes.
std::vector<std::string> CommandLineWords(const wchar_t* line);
