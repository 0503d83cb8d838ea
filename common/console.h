// The console frame: start-up, banner, usage, closing notice, the one error exit and
// the checked console lines with the run-failure report.
#pragma once

#include <stdint.h>

#include "program.h"
#include "shortstr.h"

// The exit codes of the shared code's own errors; a program numbers its own errors
// between them (KEEPUP: 7 to 10).
enum ErrorCode : uint8_t {
    ErrHelp = 1,
    ErrTooManyParms = 2,
    ErrOutOfMemory = 4,
    ErrBadDate = 5,
    ErrBadTime = 6,
    ErrPassedOver = 11,  // not an error exit: a normal end after a walk that passed over some
    ErrBreak = 255,
};

// Start-up and banner: interrupt entries, heap, the program's own start-up step,
// standard output bound to handle 1.
void RunStart(const ProgramDesc& desc);

void ShowBanner();
void ShowNotice();
// The one error exit: an empty line (not for help), the usage text, the program's
// message prefix followed by the message, an empty line, the closing notice; code
// becomes the exit code. The message is a text, or a text, a value and a text.
[[noreturn]] void RaiseError(uint8_t code, const char* message);
[[noreturn]] void RaiseError(uint8_t code, const char* before, StrView value, const char* after);
// One message line without the usage text: the program's message prefix followed by
// the message, a text or a text, a value and a text.
void WriteMessage(const char* message);
void WriteMessage(const char* before, StrView value, const char* after);
// Standard output closed (the buffered rest written out), vectors restored, process
// ended. When the last block of standard output cannot be written, its status is the
// exit code.
[[noreturn]] void EndRun(uint8_t code);
// The normal end: the closing notice and exit code code (0, or the walk's 11).
[[noreturn]] void EndNormally(uint8_t code);
// The end of a log-only run: "<prefix>Log of files only!", an empty line, the notice.
[[noreturn]] void EndLogOnly(uint8_t code);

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
