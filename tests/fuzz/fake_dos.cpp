/*
 * Carries out DOS calls in memory, so that a whole program run takes place inside the test
 * process. FakeRun resets the shared state through FakeStart, calls the entry and gets control
 * back when the program calls DosExit. Files are entries of Result.Files, reached through the
 * handles in Open. Misuse, such as a write to an unknown handle or an access outside the memory
 * block, traps at once instead of returning an error.
 */
#include "fake_dos.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include "text.h"

namespace {

// The simulated conventional memory: 64 KB, enough for the queue of an empty drive.
//   0010h  program prefix; its image is nominal (the program's data lives on the host)
//   0020h  DosHeapOrg(): the heap, up to the end of the block
constexpr uint16_t TopParagraph = 0x1000;
constexpr uint16_t PspSegment = 0x0010;
constexpr uint16_t HeapOrgSegment = 0x0020;
// DOS predefines handles 0 to 4 for the standard devices, so files start after them.
constexpr DosHandle FirstFileHandle = 5;

unsigned char Arena[TopParagraph * 16];
// Size of the program's block, counted from PspSegment and not from the heap; CheckOwned takes its
// upper bound from it.
uint16_t BlockParagraphs = 0;

FakeSetup Setup;
FakeResult Result;
std::map<DosHandle, std::string> Open;  // handle -> path
DosHandle NextHandle = FirstFileHandle;
jmp_buf ExitJump;
int ExitCode = 0;
void (*OnBreak)() = nullptr;
uint32_t Calls = 0;

// The trap kills the process, which a fuzzer records as a crash for the current input.
[[noreturn]] void Fault(const char* what)
{
    fprintf(stderr, "fake DOS: %s\n", what);
    __builtin_trap();
}

uint32_t Linear(uint16_t paragraph) { return uint32_t(paragraph) * 16; }

// Every DOS call but the memory copies and the vector handling counts; the one the
// input names sees the Ctrl-C on entry, before it does anything, as DOS reports it.
void Call()
{
    // The counter is raised before the comparison, so the first call is number 1 and a BreakAt of
    // 0 asks for no break. When the chosen call comes before a handler is installed, the break is
    // dropped, because the counter has moved past it.
    if (++Calls != Setup.BreakAt || OnBreak == nullptr)
        return;
    Result.Broke = true;
    OnBreak();
    Fault("the Ctrl-C handler returned");
}

void SetBlock(uint16_t paragraphs) { BlockParagraphs = paragraphs; }

void CheckOwned(FarAddr at, uint16_t count)
{
    // The end is exclusive: a block of 20h paragraphs covers linear 100h to 2FFh, and an access
    // ending exactly at 300h passes.
    if (at < Linear(PspSegment) || at + count > Linear(PspSegment + BlockParagraphs))
        Fault("far access outside the program's memory block");
}

std::string Text(StrView v) { return std::string(v.Text, v.Len); }

// A host text as the core sees it: at most 255 characters.
StrView Cut(const std::string& s) { return StrView{s.data(), uint8_t(s.size() < 255 ? s.size() : 255)}; }

std::string Upper(std::string s)
{
    for (char& c : s)
        c = UpCase(c);
    return s;
}

// Stores what still fits and keeps the rest apart. With room for 8 bytes and 5 stored, a write of
// 6 puts 3 in Stdout and 3 in AfterFailure and reports ShortWrite. On a full write status is left
// alone, so the caller must set it beforehand.
void WriteStdout(const char* data, uint16_t count, uint16_t& status)
{
    uint32_t stored = uint32_t(Result.Stdout.size());
    uint32_t room = Setup.StdoutRoom > stored ? Setup.StdoutRoom - stored : 0;
    if (count <= room) {
        Result.Stdout.append(data, count);
        return;
    }
    Result.Stdout.append(data, room);
    Result.AfterFailure.append(data + room, count - room);
    status = ShortWrite;
}

}  // namespace

void FakeStart(const FakeSetup& setup, const LoadRequest& load)
{
    Setup = setup;
    if (Setup.Tail.size() > DosTailMax)
        Setup.Tail.resize(DosTailMax);
    Result = FakeResult{};
    Open.clear();
    NextHandle = FirstFileHandle;
    OnBreak = nullptr;
    Calls = 0;
    // Cleared memory makes two runs of the same input start alike.
    memset(Arena, 0, sizeof Arena);
    uint16_t heap = TopParagraph - HeapOrgSegment;
    if (load.HeapParagraphs < heap)
        heap = load.HeapParagraphs;
    // The block spans the prefix as well as the heap: a request for 100h heap paragraphs gives
    // 110h.
    SetBlock(uint16_t(HeapOrgSegment - PspSegment + heap));
}

FakeResult FakeRun(const FakeSetup& setup, const LoadRequest& load, void (*entry)())
{
    FakeStart(setup, load);
    // The first return is 0 and starts the program; DosExit jumps back here with 1. What is read
    // after the jump lives at file scope, so it keeps its values.
    if (setjmp(ExitJump) == 0) {
        entry();
        Fault("the program entry returned");
    }
    Result.Exit = ExitCode;
    Result.OpenHandles = int(Open.size());
    return Result;
}

// A const at namespace scope is private to its source file unless declared extern.
extern const uint8_t DosSearchMax = DosPathMax;

uint16_t DosFindFirst(StrView, uint8_t, DirEntry&, FindFields)
{
    Call();
    return NoMoreFiles;
}
bool DosFindDetails(DirEntry&)
{
    return true;
}
uint16_t DosFindNext(DirEntry&)
{
    Call();
    return NoMoreFiles;
}

DosDate DosGetDate()
{
    Call();
    return Setup.Date;
}

DosTime DosGetTime()
{
    Call();
    return Setup.Time;
}

void DosGetCurrentDir(ShortStr<DosDirMax>& dir)
{
    Call();
    Assign(dir, Cut(Setup.CurrentDir));
}

void DosGetEnv(StrView name, Str& value)
{
    Call();
    // Only the requested name is upper-cased, so the keys of Setup.Env must already be in upper
    // case to be found.
    std::string key = Upper(Text(name)).substr(0, DosEnvNameMax);
    auto it = Setup.Env.find(key);
    Assign(value, it == Setup.Env.end() ? StrView{nullptr, 0} : Cut(it->second));
}

void DosGetCommandTail(ShortStr<DosTailMax>& tail)
{
    Call();
    Assign(tail, Cut(Setup.Tail));
}

uint16_t DosCreate(StrView path, DosHandle& handle)
{
    Call();
    std::string name = Upper(Text(path));
    // Creating an existing file empties it. The upper-cased path is the key as given, not resolved
    // against the current directory.
    Result.Files[name].clear();
    // Handle numbers are not reused within a run, so a stale handle is caught by DosWrite and
    // DosClose.
    handle = NextHandle++;
    Open[handle] = name;
    return 0;
}

uint16_t DosOpenReadWrite(StrView path, DosHandle& handle)
{
    Call();
    std::string name = Upper(Text(path));
    if (Result.Files.count(name) == 0)
        return FileNotFound;
    handle = NextHandle++;
    Open[handle] = name;
    return 0;
}

uint16_t DosWrite(DosHandle handle, const char* data, uint16_t count)
{
    Call();
    uint16_t status = 0;
    if (handle == StdOutput) {
        WriteStdout(data, count, status);
        return status;
    }
    auto it = Open.find(handle);
    if (it == Open.end())
        Fault("write to a handle that is not open");
    Result.Files[it->second].append(data, count);
    return 0;
}

uint16_t DosClose(DosHandle handle)
{
    Call();
    if (Open.erase(handle) == 0)
        Fault("close of a handle that is not open");
    return 0;
}

uint16_t DosErase(StrView path)
{
    Call();
    return Result.Files.erase(Upper(Text(path))) != 0 ? 0 : FileNotFound;
}

bool DosIsCharDevice(DosHandle handle)
{
    return handle == StdOutput && Setup.StdoutIsDevice;
}

uint16_t DosSetFileTime(DosHandle handle, PackedStamp)
{
    Call();
    return Open.count(handle) != 0 ? 0 : InvalidHandle;
}

uint16_t DosExec(StrView, StrView tail, ChildExit& ended)
{
    Call();
    // No child runs: a tail that is too long is refused uncounted, anything else counts as a
    // normal end with code 0.
    if (tail.Len > DosTailMax)
        return InvalidData;
    ++Result.Execs;
    ended = {ChildEnd::Normal, 0};
    return DosOk;
}

uint16_t DosGetPsp()
{
    Call();
    return PspSegment;
}

uint16_t DosResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t* largest)
{
    Call();
    if (segment != PspSegment)
        return InvalidBlock;
    // At most FF0h paragraphs lie between the prefix and the top. A larger request leaves the
    // block as it was and reports this limit.
    uint16_t most = TopParagraph - PspSegment;
    if (paragraphs > most) {
        if (largest != nullptr)
            *largest = most;
        return NotEnoughMemory;
    }
    SetBlock(paragraphs);
    return 0;
}

// Not a DOS call (DOS has nothing past conventional memory), so it does not count.
FarAddr DosExtendBlock(FarAddr end, FarAddr) { return end; }

uint16_t DosBlockSize(uint16_t segment) { return segment == PspSegment ? BlockParagraphs : 0; }
// In kilobytes, at 64 paragraphs each: 1000h paragraphs give 64.
uint16_t BiosMemorySize() { return TopParagraph / 64; }
uint16_t DosHeapOrg() { return HeapOrgSegment; }

void DosFarRead(FarAddr from, void* to, uint16_t count)
{
    CheckOwned(from, count);
    memcpy(to, Arena + from, count);
}

void DosFarWrite(FarAddr to, const void* from, uint16_t count)
{
    CheckOwned(to, count);
    memcpy(Arena + to, from, count);
}

// Call runs this handler, which must end the run through DosExit, since returning from it is a
// fault.
void DosTakeVectors(void (*onBreak)()) { OnBreak = onBreak; }
void DosRestoreVectors() {}

uint32_t DosCodeLocation(const void* address) { return uint32_t(uintptr_t(address)); }

[[noreturn]] void DosExit(uint8_t code)
{
    ExitCode = code;
    longjmp(ExitJump, 1);
}
