/*
 * Turns an exit code into fixed text; the strings are literals, so the caller frees nothing.
 */
#include "exitcodes.h"

const char* ExitMessage(int code)
{
    switch (code) {
    case ExitDone: return "done";
    case ExitDamaged: return "error in the archive";
    case ExitNothingToDo: return "nothing to do";
    case ExitNotFound: return "archive or list file not found";
    case ExitDiskFull: return "disk full";
    case ExitReadOnly: return "the archive is read-only";
    case ExitBadParameters: return "bad parameters";
    case ExitCannotOpen: return "a file could not be opened";
    case ExitBreak: return "interrupted (Ctrl-C or a signal)";
    // Codes outside the enum land here too, so the result is never null.
    default: return "failed";
    }
}
