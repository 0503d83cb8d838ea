#include "breaks.h"

namespace {

// Written by the handler's thread, read by the run's: interlocked, never torn.
volatile LONG Noted = 0;
volatile LONG Held = 0;

// Windows ends the process once the handler of a closing event returns. Waiting gives
// the run the system's grace time (5 seconds for a closed window) to take the note and
// end itself in order; its exit ends this thread with it.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (!NoteConsoleEvent(event))
        return FALSE;
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

} // namespace

bool NoteConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (InterlockedCompareExchange(&Held, 0, 0) == 0)
            InterlockedExchange(&Noted, 1);
        return true;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        InterlockedExchange(&Noted, 1);
        return true;
    default:
        return false;
    }
}

void WatchBreaks()
{
    InterlockedExchange(&Noted, 0);
    InterlockedExchange(&Held, 0);
    static bool installed = false;
    if (!installed)
        installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

bool TakeBreak() { return InterlockedExchange(&Noted, 0) != 0; }

void HoldBreaks() { InterlockedExchange(&Held, 1); }

void HeedBreaks() { InterlockedExchange(&Held, 0); }
