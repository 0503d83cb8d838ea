// The DOS service layer: the only door from the programs to the operating system.
// Back-ends implement it: one over INT 21h for real DOS (int21/) and the hosted ones,
// which show a host directory as drive C: over the host layer (host/), one per host
// (posix/). Everything above this header is the same code for all. What the back-ends'
// start-up takes of each program is entry.h.
//
// Every operation that can fail returns its status, a 16-bit DOS code; the ones that
// cannot (the clock, the environment) return their result.
#pragma once

#include <stdint.h>

#include "shortstr.h"
#include "stamp.h"

// ---- Statuses -------------------------------------------------------------------------
enum : uint16_t {
    DosOk = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    NotEnoughMemory = 8,
    InvalidBlock = 9,
    BadEnvironment = 10,
    BadFormat = 11,
    InvalidData = 13,
    InvalidDrive = 15,
    NotSameDevice = 17,
    NoMoreFiles = 18,
    ShortWrite = 101,     // a write stored fewer bytes than given: the disk is full
};
// The status of an operation that met DOS critical error n; the run never waits at a prompt.
constexpr uint16_t CriticalStatus(uint8_t n) { return uint16_t(150 + n); }
enum : uint8_t {
    CriticalWriteProtected = 0,
    CriticalNotReady = 2,
    CriticalWriteFault = 10,
    CriticalGeneralFailure = 12,
};

// ---- Limits of DOS itself -------------------------------------------------------------
constexpr uint8_t DosPathMax = 79;     // a program's path; on DOS a search pattern too
constexpr uint8_t DosTailMax = 126;    // a command tail, without its carriage return
constexpr uint8_t DosDirMax = 67;      // a current directory with its drive: "C:\..."
constexpr uint8_t DosEnvNameMax = 31;  // an environment variable's name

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

// What a search fills in. The host pays one stat per entry for its Time, Size and
// read-only bit; a search that a caller reads mostly by name (and directory bit) may
// leave them out until DosFindDetails asks. DOS has them all at no cost.
enum class FindFields : uint8_t {
    All,
    NameFirst,  // Name and the attributes but read-only; the rest through DosFindDetails
};

// The longest search pattern the back-end takes: DosPathMax on DOS; the host's view
// of a directory as drive C: takes as long a one as a text holds (255), so that a
// tree deeper than DOS allows is searched whole.
extern const uint8_t DosSearchMax;

// Attributes 10h give ordinary files (read-only and archive too) and directories;
// 3Fh gives every entry. Read the entry only while the status is 0; the end of the
// entries is NoMoreFiles (FileNotFound when there were none). A pattern longer than
// DosSearchMax is not found (PathNotFound): cut, it would search another place.
uint16_t DosFindFirst(StrView pattern, uint8_t attributes, DirEntry& entry,
                      FindFields fields = FindFields::All);
uint16_t DosFindNext(DirEntry& entry);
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
// only "C:\" for the root or when the call fails. Always the current drive.
void DosGetCurrentDir(ShortStr<DosDirMax>& dir);
// The value of an environment variable, empty when absent; the name is upper-cased
// (at most DosEnvNameMax characters) before the lookup.
void DosGetEnv(StrView name, Str& value);
// The command tail as DOS holds it, without the final CR.
void DosGetCommandTail(ShortStr<DosTailMax>& tail);

// ---- Files ------------------------------------------------------------------------
using DosHandle = uint16_t;
enum : DosHandle { StdOutput = 1 };

uint16_t DosCreate(StrView path, DosHandle& handle);  // create or truncate, normal attrs
uint16_t DosOpenReadWrite(StrView path, DosHandle& handle);
uint16_t DosWrite(DosHandle handle, const char* data, uint16_t count);  // or ShortWrite
uint16_t DosClose(DosHandle handle);
uint16_t DosErase(StrView path);
bool DosIsCharDevice(DosHandle handle);
// Sets the stamp of an open file; it stays when the file is closed without writing.
// DOS writes it into the directory only at the close, so a failure to store it may
// show only in DosClose's status: a caller that must know checks both.
uint16_t DosSetFileTime(DosHandle handle, PackedStamp stamp);

// ---- Programs -----------------------------------------------------------------------
// How a program that ran came to its end (DOS function 4Dh: AH how, AL the code).
enum class ChildEnd : uint8_t {
    Normal = 0,    // it ended itself, with its exit code
    Break = 1,     // ended by Ctrl-C (the host: by SIGINT)
    Critical = 2,  // ended on a critical error (the host: by any other signal)
    Resident = 3,  // it ended itself and stayed resident, with its exit code
};
struct ChildExit {
    ChildEnd How;
    uint8_t Code;  // its exit code when it ended itself; 0 otherwise
};

// Loads and runs a program and returns the status of its start; when it started, ended
// tells how it ended. A path longer than DosPathMax is not found (cut, it could name
// another program); a tail longer than DosTailMax is refused with InvalidData and the
// program is not run (cut, it would lose a password's end or the list file's name). The
// child gets this program's environment and current directory; the interrupt entries
// taken at start-up are handed back for the run.
uint16_t DosExec(StrView path, StrView tail, ChildExit& ended);

// ---- Memory -----------------------------------------------------------------------
// Memory is counted in 16-byte paragraphs and addressed by linear addresses (segment *
// 16 + offset: 20 bits on DOS). What lies outside the program's own segment is reached
// only through DosFarRead and DosFarWrite.
using FarAddr = uint32_t;

uint16_t DosGetPsp();
// The size in paragraphs of the memory block at segment (the program's: DosGetPsp()),
// as far as it lies in conventional memory.
uint16_t DosBlockSize(uint16_t segment);
// Resizes the memory block at segment; on failure *largest gets the largest size possible.
// The new size is the whole block: memory it held past conventional memory is given back.
uint16_t DosResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t* largest);
// Where a back-end has memory past the top of conventional memory (the host; DOS has
// none), the program's block, once it reaches that top, may go on into it, beyond what
// a 16-bit size can say. Asks that the block, which now ends at linear address end,
// reach at least wanted, and returns where it ends then: at or past wanted, or end
// itself when the block does not end there or that much cannot be had.
FarAddr DosExtendBlock(FarAddr end, FarAddr wanted);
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
// The program's own buffer of standard output, written out by flush. The host back-end
// writes lines of its own on standard error (a host file it refuses to replace); each
// comes after all the program has written so far, as on a terminal, even where both
// streams go to one file. DOS writes none and never calls it.
void DosSetOutputFlush(void (*flush)());
// A stable name of a code address for the run-failure report: segment and offset as
// one 32-bit value (segment in the high word).
uint32_t DosCodeLocation(const void* address);
[[noreturn]] void DosExit(uint8_t code);
