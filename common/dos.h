// The DOS service layer: the only door from the programs to the operating system.
// Two back-ends implement it, one over INT 21h for real DOS (common/dos/) and one
// over POSIX that shows a host directory as drive C: (common/host/). Everything
// above this header is the same code for both.
//
// Statuses are 16-bit DOS codes, 0 = success: 2 file not found, 3 path not found,
// 5 access denied, 8 not enough memory, 15 invalid drive, 18 no more files,
// 101 a write stored fewer bytes than given (disk full), 150 + n a critical error n.
#pragma once

#include <stdint.h>

#include "shortstr.h"

// ---- Stamps ---------------------------------------------------------------------
struct DateTime {
    uint16_t Year, Month, Day, Hour, Min, Sec;
};

//   date word: bits 15-9 year - 1980, 8-5 month, 4-0 day
//   time word: bits 15-11 hour, 10-5 minute, 4-0 second / 2
// The date word is the high half, so stamps order as unsigned 32-bit numbers.
using PackedStamp = uint32_t;

PackedStamp PackStamp(const DateTime& t);
DateTime UnpackStamp(PackedStamp p);

// ---- Directory search -------------------------------------------------------------
enum : uint8_t {
    AttrReadOnly = 0x01,
    AttrHidden = 0x02,
    AttrSystem = 0x04,
    AttrVolume = 0x08,
    AttrDirectory = 0x10,
    AttrArchive = 0x20,
    AttrAny = 0x3F,
};

struct DirEntry {
    uint8_t Attr;
    PackedStamp Time;
    uint32_t Size;
    ShortStr<12> Name;  // stored upper-case 8.3 name with its dot; "." and ".."
    uint8_t Search[43]; // the back-end's state between DosFindFirst and DosFindNext
};

// Status of the last search or program run.
extern uint16_t LastDosError;

// What a search fills in. The host pays one stat per entry for its Time, Size and
// read-only bit; a search that a caller reads mostly by name (and directory bit) may
// leave them out until DosFindDetails asks. DOS has them all at no cost.
enum class FindFields : uint8_t {
    All,
    NameFirst,  // Name and the attributes but read-only; the rest through DosFindDetails
};

// Attributes 10h give ordinary files (read-only and archive too) and directories;
// 3Fh gives every entry. Read the entry only while LastDosError is 0.
void DosFindFirst(StrView pattern, uint8_t attributes, DirEntry& entry,
                  FindFields fields = FindFields::All);
void DosFindNext(DirEntry& entry);
// Completes the current entry (Time, Size, read-only bit); false when it has gone since
// its directory was read, and the caller passes it over as the search would have.
bool DosFindDetails(DirEntry& entry);

// ---- Clock ------------------------------------------------------------------------
struct DosDate {
    uint16_t Year;
    uint8_t Month, Day, WeekDay;
};
struct DosTime {
    uint8_t Hour, Min, Sec, Hundredths;
};
DosDate DosGetDate();
DosTime DosGetTime();

// ---- Current directory, environment, command tail --------------------------------
// Drive letter, colon, backslash and the path without a leading backslash ("C:\WORK");
// only "C:\" for the root or when the call fails. Drive 0 = the current drive.
void DosGetCurrentDir(uint8_t drive, ShortStr<67>& dir);
// The value of an environment variable, empty when absent; the name is upper-cased
// (at most 31 characters) before the lookup.
void DosGetEnv(StrView name, Str& value);
// The command tail as DOS holds it: at most 126 characters, without the final CR.
void DosGetCommandTail(ShortStr<126>& tail);

// ---- Files ------------------------------------------------------------------------
using DosHandle = uint16_t;
enum : DosHandle { StdInput = 0, StdOutput = 1 };

uint16_t DosCreate(StrView path, DosHandle& handle);  // create or truncate, normal attrs
uint16_t DosOpenReadWrite(StrView path, DosHandle& handle);
uint16_t DosWrite(DosHandle handle, const char* data, uint16_t count);  // short write: 101
uint16_t DosClose(DosHandle handle);
uint16_t DosErase(StrView path);
bool DosIsCharDevice(DosHandle handle);
// Sets the stamp of an open file; it stays when the file is closed without writing.
uint16_t DosSetFileTime(DosHandle handle, PackedStamp stamp);

// ---- Programs -----------------------------------------------------------------------
// Loads and runs a program; sets LastDosError. path is cut to 79 characters, the tail
// to 126. The child gets this program's environment and current directory; the
// interrupt entries taken at start-up are handed back for the run.
void DosExec(StrView path, StrView tail);

// ---- Memory -----------------------------------------------------------------------
// Memory is counted in 16-byte paragraphs and addressed by linear 20-bit addresses
// (segment * 16 + offset). What lies outside the program's own segment is reached
// only through DosFarRead and DosFarWrite.
using FarAddr = uint32_t;

uint16_t DosGetPsp();
// Resizes the memory block at segment; on failure *largest gets the largest size possible.
uint16_t DosResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t* largest);
uint16_t BiosMemorySize();  // conventional memory in KB
// First paragraph above the program's code, data and stack: where its heap begins.
uint16_t DosHeapOrg();
void DosFarRead(FarAddr from, void* to, uint16_t count);
void DosFarWrite(FarAddr to, const void* from, uint16_t count);

// ---- Process ----------------------------------------------------------------------
// Takes over the Ctrl-C and critical-error entries for the run. When Ctrl-C is
// reported during a DOS operation, onBreak is called and must not return. A critical
// error fails the operation that met it with status 150 + its number.
void DosTakeVectors(void (*onBreak)());
void DosRestoreVectors();
// A stable name of a code address for the run-failure report: segment and offset as
// one 32-bit value (segment in the high word).
uint32_t DosCodeLocation(const void* address);
[[noreturn]] void DosExit(uint8_t code);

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

// The line a program prints, ended by '$' (DOS function 09h), when the processor is
// older than the 80386 its code needs; the DOS start-up prints it and ends with exit
// code 3 before anything else runs.
extern const char ProgramCpuRefusal[];
