// What the two program fuzzers share: the layout of a fuzz input, the double run of a
// program over the fake DOS layer and the invariants that hold for every run of either
// program on an empty drive.
//
// Input: fields separated by the first four NUL bytes, each optional from the end:
//   1 command tail (cut to 126)   2 value of the program's variable (absent: unset)
//   3 PATH                        4 current directory behind "C:\"
//   5 machine bytes: year, month, day, hour, minute, second of the clock (each taken
//     modulo its range), flags (bit 0: standard output is a device), room (0: standard
//     output never fills up, else it stores room * 8 bytes and then fails with 101),
//     break (0: no Ctrl-C, else Ctrl-C on entry to that DOS call)
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "fake_dos.h"

struct ProgramRules {
    const char* EnvName;      // "KEEPUP"
    const char* Title;        // first banner line
    const char* Prefix;       // "KEEPUP: "
    std::initializer_list<int> Codes;  // the exit codes an empty drive allows
    // Codes with more than one message, which the program's own check compares.
    std::initializer_list<int> OwnMessages = {};
};

// A failed invariant: the message on standard error, then a trap, so that the fuzzer
// keeps the input as a crash.
[[noreturn]] void Fail(const std::string& what, const FakeSetup& setup, const FakeResult& run);
#define FUZZ_CHECK(cond, setup, run) \
    do { if (!(cond)) Fail(#cond, setup, run); } while (0)

FakeSetup DecodeInput(const uint8_t* data, size_t size, const char* envName);

// Word 1 of the command tail, split as DOS programs split it (no quoting).
std::string FirstWord(const std::string& tail);
std::vector<std::string> OutputLines(const std::string& out);  // cut at CR LF

// The program's own checks of a run, made while Settings still hold that run's values.
using CheckFn = void (*)(const FakeSetup& setup, const FakeResult& run);

// Runs the program twice: once with a standard output that never fills up, checked by
// checkRun as well, and once with the input's room. Checks what both programs share:
//  - no trap of the fake layer, no open file handle at the end, no program run, no file
//    counted (the drive is empty);
//  - the exit code is one the rules allow, and the error message belongs to it; a
//    refused date is 8 characters, or wider only over the digits of a longer year, and a
//    refused time is its 5-character window and ":00:00";
//  - every line ends in CR LF, the banner comes first and the closing notice last;
//  - GLOBAL in the program's variable means whole-drive mode, whatever else happens;
//  - the second run repeats the first: the same output and code, or, when standard
//    output filled up, a prefix of it and the status 101 (with a run-failure report unless
//    only the last block failed), or,
//    after a Ctrl-C, a prefix of it and the code 255.
void RunProgram(const ProgramRules& rules, const FakeSetup& setup, const LoadRequest& load,
                void (*entry)(), CheckFn checkRun);

// Checks of the settings after parsing succeeded: the date text is today's MM/DD/YY or a
// window of at most 10 accepted characters, the time text a window of at most 5 with
// ":00:00" behind it (or, with now, the clock's HH:MM:SS), and stamp (what parsing
// returned) decodes to exactly the date and time fields that were typed and accepted.
void CheckResolvedSettings(const FakeSetup& setup, const FakeResult& run, PackedStamp stamp,
                           bool timeNow);
