// The console frame: start-up, banner, usage, closing notice, the one error exit and
// the checked console lines with the run-failure report.
#pragma once

#include <stdint.h>

#include "program.h"
#include "shortstr.h"

enum ErrorCode : uint8_t {
    ErrHelp = 1,
    ErrTooManyParms = 2,
    ErrOutOfMemory = 4,
    ErrBadDate = 5,
    ErrBadTime = 6,
    ErrIo = 7,
    ErrNoArchiver = 9,
    ErrNoQuote = 10,
    ErrBreak = 255,
};

// Status shown by error 7; set right before RaiseError(ErrIo).
extern uint16_t IOErrCode;

// Exit handlers form a chain: a handler saves the head when it registers itself and
// makes the saved head current again when it runs, so they run newest first.
using ExitProc = void (*)();
extern ExitProc ExitChain;

// Start-up and banner: interrupt entries, heap, the program's own start-up step,
// standard streams bound to handles 0 and 1, counters cleared.
void RunStart(const ProgramDesc& desc);

void ShowBanner();
void ShowUsage();
void ShowNotice();
[[noreturn]] void RaiseError(uint8_t code);
// Exit handlers, streams closed, vectors restored, process ended. When the last block
// of standard output cannot be written, its status is the exit code.
[[noreturn]] void EndRun(uint8_t code);
// The normal end: the closing notice and exit code 0.
[[noreturn]] void EndNormally();
// The end of a log-only run: "<prefix>Log of files only!", an empty line, the notice.
[[noreturn]] void EndLogOnly();

// Console output. Every line ends with WriteLn, which writes CR LF and then checks the
// stream: a failed write ends the run with the run-failure report naming the line.
void Write(StrView text);
void Write(const char* text);
void WriteLn();
void WriteLn(StrView text);
void WriteLn(const char* text);
// Hands the buffered output to DOS now, so that a program run next writes after it; a
// failed write ends the run like a failed line.
void FlushOutput();
