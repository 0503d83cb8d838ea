// PKZIP's exit codes, each with its one-line message.
#pragma once

enum ExitCode : int {
    ExitDone = 0,
    ExitDamaged = 3,        // the archive is damaged or no archive
    ExitNothingToDo = 12,
    ExitNotFound = 13,      // archive or list file not found
    ExitDiskFull = 14,
    ExitReadOnly = 15,      // the archive is read-only
    ExitBadParameters = 16,
    ExitCannotOpen = 18,    // a file could not be opened
    ExitBreak = 255,        // a stop: Ctrl-C, SIGINT, SIGTERM or SIGHUP
};

const char* ExitMessage(int code);
