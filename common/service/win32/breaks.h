// Ctrl-C and Ctrl-Break at the console end the run as Ctrl-C does on DOS, and so do a
// closed console window, a log-off and a shut-down (as SIGHUP and SIGTERM on Linux).
// Windows calls the handler on a thread of its own, so it only notes the break; the run
// takes the note at its next DOS call and ends there, in the same order of ends as on
// every other system.
#pragma once

#include <windows.h>

// Installs the handler (SetConsoleCtrlHandler) for the run, with no break noted.
void WatchBreaks();
// True once for each break noted since the last call.
bool TakeBreak();

// While a child program runs, Ctrl-C and Ctrl-Break are the child's: the console gives
// them to every program on it, and this one learns of the break by the child's end. A
// closed window or an end of the session is noted still.
void HoldBreaks();
void HeedBreaks();

// What the handler does with a console event, but for waiting: true when the event is
// this program's to handle (noted or left to a child), false for others.
bool NoteConsoleEvent(DWORD event);
