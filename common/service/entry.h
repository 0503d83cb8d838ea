// The program entry: what each program gives its back-end's start-up (its entry, what
// it asks for at load, how a host makes its command tail, its refusal of an old CPU).
// The services a program calls are dos.h; this is what the back-ends call of it.
#pragma once

#include <stdint.h>

// Each program supplies its entry; the back-end's start-up calls it.
extern "C" void ProgramEntry();

// What a program asks for at load beyond its code and initialised data: its stack and
// the most heap it may be given at once (paragraphs; 0 = no heap at load). On DOS this
// is the executable header; the host back-end sizes its load block from it.
struct LoadRequest {
    uint16_t StackBytes;
    uint16_t HeapParagraphs;
};
extern const LoadRequest ProgramLoad;

// How a host back-end makes the command tail of the words a shell hands it, where DOS
// hands the tail as typed and reads none of this.
enum class HostWords : uint8_t {
    Joined,        // the words joined by single blanks
    // Joined, and every word that begins with "-" outside the first pair of double
    // quotes put inside it, in the order typed (a pair is added at the end when the
    // line has none): a host user types the options of the program this one runs
    // unquoted, as every host program takes options.
    DashesQuoted,
};
extern const HostWords ProgramHostWords;

// The line a program prints, ended by '$' (DOS function 09h), when the processor is
// older than the 80386 its code needs; the DOS start-up prints it and ends with exit
// code 3 before anything else runs.
extern const char ProgramCpuRefusal[];
