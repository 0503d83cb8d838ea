// Programs run straight from their file through CreateProcessW, never through a shell
// (cmd.exe would read "&", "|" or "%VAR%" in a tail). The child gets the words of the
// command tail, split as DOS programs split theirs, as its arguments: each quoted so
// that CommandLineToArgvW and the C runtime's start-up give it back as it stands, the
// same arguments a child gets on Linux.
#pragma once

#include <windows.h>

#include <string>

#include "dos.h"

// One argument as the command line holds it: as it is when it has no blank, tab or
// double quote, else in double quotes, with a backslash before each double quote and
// the backslashes before one (or before the closing quote) doubled.
std::wstring QuoteArgument(const std::wstring& word);
// The command line for program (its path, in double quotes when it holds a blank: a
// Windows path holds no double quote) and the words of tail.
std::wstring ChildCommandLine(const std::wstring& program, StrView tail);

// A Windows exit code as DOS tells a program's end. 0 to 255 is the code the child
// ended with; STATUS_CONTROL_C_EXIT is an end by Ctrl-C; any other code (an exception's
// status, or a number no DOS exit code holds, which cut to 8 bits could read as
// success) ended it as a critical error does on DOS.
ChildExit ChildExitOf(DWORD code);

// Runs the program file program with commandLine and waits for its end, in the same
// current directory and environment, with the standard handles. 0 and ended, or the
// Win32 error of the start.
DWORD RunChild(const std::wstring& program, const std::wstring& commandLine, ChildExit& ended);
