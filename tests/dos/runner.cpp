// RUN.EXE, the test runner on DOS: sets up one run of a program as a scenario asks
// and records the program's exit code, which the emulator's shell cannot show.
//
//   RUN job-file result-file [fault]
//
// The job file holds, one per line (CR LF or LF):
//   1  the program to run (D:\KEEPUP.EXE)
//   2  its command tail, byte for byte (may be empty)
//   3  the drive and directory to start in (C:\WORK)
//   4  the clock: year month day hour minute second, in decimal
//   5  heap bytes, or "-": leave the program only its load block and that much heap
//   6… the environment strings NAME=value the program gets, nothing else
// The fault, if any, is injected by the INT 21h hook of hook.S during the run:
//   BREAK n                          Ctrl-C at the program's nth search call (4Eh/4Fh)
//   SIGNAL n                         a byte to COM2 at the program's nth search call
//   CRIT function handle n error ah  a critical error at the nth call of the function
//                                    (hex) to the handle (decimal; F = any above 2,
//                                    * = any) with DI = error and AH = ah (hex)
//   ROOM handle bytes                writes to the handle (decimal) store no more
//                                    than that many bytes in all: a nearly full disk
// The result file receives the exit code in decimal, then lines name=value:
//   ended=n                how the program ended, as 4Dh says: 0 by itself (4Ch), 1 by
//                          DOS on Ctrl-C, 2 by DOS on a critical error, 3 resident
//   vectors=kept|changed   INT 23h and 24h at the program's exit against before
//   answer=n kept=yes|no   the INT 24h handler's answer; whether it kept the registers
//   key=XXXX               the key left in the BIOS keyboard buffer at the program's
//                          exit (scan code and character, hex), 0000 for none
//   typed=yes|no           after a signal: whether the key came (else the wait ran out)
//   after=AX/BX ...        the program's DOS calls after the injected event
#include "dos.h"
#include "entry.h"
#include "int21.h"

extern "C" {
void RunnerHook();
void RunnerBreak();
extern uint32_t HookOldInt21;
extern uint32_t HookSaved[2];
extern uint16_t BreakCountdown, WriteBreakCountdown, WriteBreakShown, SignalCountdown, CritCountdown, CritHandle, CritError, RoomHandle, Room;
extern uint8_t CritFunction, CritFlags, HookAnswer, HookKept, HookVectorsChanged, HookTracing, HookTyped;
extern uint16_t HookTrace[], HookTraceLen, HookTraceStart, HookKeyLeft;
}

namespace {

char Job[2048];
uint16_t JobLen = 0;
uint16_t JobAt = 0;

[[noreturn]] void Fail(const char* why)
{
    DosWrite(StdOutput, "RUN: ", 5);
    DosWrite(StdOutput, why, ZLen(why));
    DosWrite(StdOutput, "\r\n", 2);
    DosExit(250);
}

uint16_t Call(uint16_t ax, DosRegs& r)
{
    r.eax = ax;
    return DosRun(r);
}

// The next line of the job, without its line end.
StrView NextLine()
{
    uint16_t start = JobAt;
    while (JobAt < JobLen && Job[JobAt] != '\n' && Job[JobAt] != '\r')
        ++JobAt;
    StrView line{Job + start, uint8_t(JobAt - start)};
    if (JobAt < JobLen && Job[JobAt] == '\r')
        ++JobAt;
    if (JobAt < JobLen && Job[JobAt] == '\n')
        ++JobAt;
    return line;
}

// Reads whole numbers from a line, one after the other.
uint32_t Number(StrView line, uint8_t& at)
{
    while (at < line.Len && line.Text[at] == ' ')
        ++at;
    uint32_t n = 0;
    for (; at < line.Len && line.Text[at] >= '0' && line.Text[at] <= '9'; ++at)
        n = n * 10 + uint32_t(line.Text[at] - '0');
    return n;
}

void ReadJob(StrView name)
{
    AsciiPath path = MakePath(name);
    DosRegs r = Regs(0);
    r.edx = Near(path.Text);
    if (Call(0x3D00, r) != 0)
        Fail("no job file");
    uint16_t handle = uint16_t(r.eax);
    r = Regs(0);
    r.ebx = handle;
    r.ecx = sizeof Job;
    r.edx = Near(Job);
    if (Call(0x3F00, r) != 0)
        Fail("cannot read the job file");
    JobLen = uint16_t(r.eax);
    DosClose(handle);
}

void SetClock(StrView line)
{
    uint8_t at = 0;
    uint32_t year = Number(line, at), month = Number(line, at), day = Number(line, at);
    uint32_t hour = Number(line, at), minute = Number(line, at), second = Number(line, at);
    DosRegs r = Regs(0);
    r.ecx = year;
    r.edx = month << 8 | day;
    if (Call(0x2B00, r) != 0 || uint8_t(r.eax) != 0)
        Fail("the date was refused");
    r = Regs(0);
    r.ecx = hour << 8 | minute;
    r.edx = second << 8 | 50;  // mid-second: the clock reads back the second set
    if (Call(0x2D00, r) != 0 || uint8_t(r.eax) != 0)
        Fail("the time was refused");
    // DOSBox 0.74 answers 2Dh with success and keeps its time, which it reads from the
    // BIOS tick count (1193182 / 65536 ticks a second): then the count is set instead,
    // to the middle of the second, as DOS's clock driver would set it.
    r = Regs(0);
    Call(0x2C00, r);
    if ((r.ecx & 0xFFFF) != (hour << 8 | minute) || (r.edx >> 8 & 0xFF) != second) {
        uint32_t halves = ((hour * 60 + minute) * 60 + second) * 2 + 1;
        uint32_t ticks = halves * 9 + halves * 13534 / 131072;  // halves * 1193182 / 131072
        asm volatile("int $0x1a" : : "a"(uint16_t(0x0100)), "c"(uint16_t(ticks >> 16)),
                     "d"(uint16_t(ticks)) : "memory", "cc");
        r = Regs(0);
        Call(0x2C00, r);
        if ((r.ecx & 0xFFFF) != (hour << 8 | minute) || (r.edx >> 8 & 0xFF) != second)
            Fail("the time did not take");
    }
}

void ChangeDir(StrView dir)
{
    DosRegs r = Regs(0);
    r.edx = uint8_t(dir.Text[0] - 'A');
    Call(0x0E00, r);
    AsciiPath path = MakePath(dir);
    r = Regs(0);
    r.edx = Near(path.Text);
    if (Call(0x3B00, r) != 0)
        Fail("no such start directory");
}

uint16_t Allocate(uint16_t paragraphs)
{
    DosRegs r = Regs(0);
    r.ebx = paragraphs;
    if (Call(0x4800, r) != 0)
        Fail("out of memory");
    return uint16_t(r.eax);
}

uint16_t Largest()
{
    DosRegs r = Regs(0);
    r.ebx = 0xFFFF;
    Call(0x4800, r);
    return uint16_t(r.ebx);
}

void Free(uint16_t segment)
{
    DosRegs r = Regs(0);
    r.es = segment;
    Call(0x4900, r);
}

// The environment block: the strings, each ended by a zero byte, and one zero byte.
uint16_t MakeEnvironment()
{
    uint16_t segment = Allocate(sizeof Job / 16);
    uint16_t at = 0;
    while (JobAt < JobLen) {
        StrView line = NextLine();
        if (line.Len == 0)
            continue;
        DosFarWrite(FarAddr(segment) * 16 + at, line.Text, line.Len);
        at = uint16_t(at + line.Len);
        DosFarWrite(FarAddr(segment) * 16 + at++, "", 1);
    }
    DosFarWrite(FarAddr(segment) * 16 + at, "\0", 2);
    return segment;
}

// Paragraphs of the block that the program's header asks for: prefix, image and the
// minimum extra allocation. The image counts the bytes of the last page, as MS-DOS
// does; DOSBox (both) takes whole pages (pages) and so gives up to 31 paragraphs more.
uint16_t LoadBlock(const AsciiPath& program, uint16_t& pages)
{
    DosRegs r = Regs(0);
    r.edx = Near(program.Text);
    if (Call(0x3D00, r) != 0)
        Fail("no such program");
    uint16_t handle = uint16_t(r.eax);
    uint16_t header[16];
    r = Regs(0);
    r.ebx = handle;
    r.ecx = sizeof header;
    r.edx = Near(header);
    Call(0x3F00, r);
    DosClose(handle);
    uint32_t headerBytes = uint32_t(header[4]) * 16;
    uint32_t pageBytes = uint32_t(header[2]) * 512;
    uint32_t fileBytes = pageBytes - (header[1] != 0 ? 512 - header[1] : 0);
    pages = uint16_t(0x10 + (pageBytes - headerBytes + 15) / 16 + header[5]);
    return uint16_t(0x10 + (fileBytes - headerBytes + 15) / 16 + header[5]);
}

// Memory laid out so that the program's heap, from the end of its stack to the end
// of the block it can grow to, holds exactly heap bytes:
//   [RUN] [free: room for the environment] [guard] [free: load block + heap] [held]
// DOS puts the environment copy into the first free block that holds it and the
// program into the next one that holds the program.
void HoldBack(const AsciiPath& program, uint32_t heap)
{
    constexpr uint16_t EnvironmentRoom = 128;
    uint16_t pages = 0;
    uint16_t size = uint16_t(LoadBlock(program, pages) + heap / 16);
    if (size < pages)
        Fail("heap too small: the program would not load");
    uint16_t room = Allocate(EnvironmentRoom);
    // The guard, so that the two free blocks never merge, must lie right above the
    // room: holes lower down (DOSBox 0.74 leaves a paragraph free below the runner)
    // take one-paragraph blocks first, which stay taken.
    while (Allocate(1) != room + EnvironmentRoom + 1) {
    }
    uint16_t block = Allocate(size);
    Allocate(Largest());
    Free(block);
    Free(room);
}

uint32_t GetVector(uint8_t number)
{
    DosRegs r = Regs(uint16_t(0x3500 | number));
    DosCall(&r);
    return uint32_t(r.es) << 16 | uint16_t(r.ebx);
}

// 25h takes the entry in DS:DX, so DS is swapped around the call.
void SetVector(uint8_t number, uint32_t vector)
{
    asm volatile("pushw %%ds\n\t"
                 "mov %w1, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 :
                 : "a"(uint16_t(0x2500 | number)), "r"(uint16_t(vector >> 16)),
                   "d"(uint16_t(vector))
                 : "memory", "cc");
}

uint32_t Own(void (*entry)()) { return uint32_t(OwnSegment()) << 16 | Near(reinterpret_cast<const void*>(entry)); }

uint32_t Hex(StrView word)
{
    uint32_t n = 0;
    for (uint8_t i = 0; i < word.Len; ++i) {
        char c = word.Text[i];
        n = n * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return n;
}

uint32_t Decimal(StrView word)
{
    uint8_t at = 0;
    return Number(word, at);
}

void AppendNumber(Str& text, uint32_t n, uint8_t base, uint8_t digits)
{
    char d[10];
    uint8_t count = 0;
    do {
        d[count++] = "0123456789ABCDEF"[n % base];
        n /= base;
    } while (n != 0 || count < digits);
    while (count != 0)
        Append(text, d[--count]);
}

void WriteResult(StrView name, uint8_t code, uint8_t how)
{
    Str text;
    text.Len = 0;
    AppendNumber(text, code, 10, 1);
    Append(text, "\r\nended=");
    AppendNumber(text, how, 10, 1);
    Append(text, "\r\nvectors=");
    Append(text, HookVectorsChanged != 0 ? "changed" : "kept");
    if (CritFunction != 0xFF) {
        Append(text, "\r\nanswer=");
        AppendNumber(text, HookAnswer, 10, 1);
        Append(text, HookKept != 0 ? " kept=yes" : " kept=no");
    }
    Append(text, "\r\nkey=");
    AppendNumber(text, HookKeyLeft, 16, 4);
    Append(text, HookTyped != 0 ? "\r\ntyped=yes" : "\r\ntyped=no");
    Append(text, "\r\nafter=");
    // The last 19 entries (the record is one line of at most 255 characters), oldest first.
    uint16_t entries = uint16_t(HookTraceLen / 4);
    for (uint16_t i = entries > 19 ? uint16_t(entries - 19) : 0; i < entries; ++i) {
        uint16_t at = uint16_t((HookTraceStart / 4 + i) % entries * 2);
        AppendNumber(text, HookTrace[at], 16, 4);
        Append(text, '/');
        AppendNumber(text, HookTrace[at + 1], 16, 4);
        Append(text, ' ');
    }
    Append(text, "\r\n");
    DosHandle handle;
    if (DosCreate(name, handle) != 0 || DosWrite(handle, text.Text, text.Len) != 0 ||
        DosClose(handle) != 0)
        Fail("cannot write the result");
}

}  // namespace

extern const LoadRequest ProgramLoad = {4096, 0};
extern const char ProgramCpuRefusal[] = "RUN: needs an 80386 or later processor.\r\n$";

extern "C" void ProgramEntry()
{
    ShortStr<DosTailMax> tail;
    DosGetCommandTail(tail);
    StrView args = View(tail);
    uint8_t at = 0;
    auto word = [&]() {
        while (at < args.Len && args.Text[at] == ' ')
            ++at;
        uint8_t start = at;
        while (at < args.Len && args.Text[at] != ' ')
            ++at;
        return StrView{args.Text + start, uint8_t(at - start)};
    };
    StrView jobName = word();
    StrView resultName = word();
    if (resultName.Len == 0)
        Fail("usage: RUN job-file result-file");
    ShortStr<79> result;
    Assign(result, resultName);
    StrView fault = word();
    if (Equal(fault, View("BREAK"))) {
        BreakCountdown = uint16_t(Decimal(word()));
    } else if (Equal(fault, View("WBREAK"))) {
        WriteBreakCountdown = uint16_t(Decimal(word()));
        WriteBreakShown = uint16_t(Decimal(word()));
    } else if (Equal(fault, View("SIGNAL"))) {
        SignalCountdown = uint16_t(Decimal(word()));
    } else if (Equal(fault, View("CRIT"))) {
        CritFunction = uint8_t(Hex(word()));
        StrView handle = word();
        CritHandle = Equal(handle, View("*")) ? 0xFFFF
                   : Equal(handle, View("F")) ? 0xFFFE : uint16_t(Decimal(handle));
        CritCountdown = uint16_t(Decimal(word()));
        CritError = uint16_t(Decimal(word()));
        CritFlags = uint8_t(Hex(word()));
    } else if (Equal(fault, View("ROOM"))) {
        RoomHandle = uint16_t(Decimal(word()));
        Room = uint16_t(Decimal(word()));
    } else if (fault.Len != 0) {
        Fail("unknown fault");
    }

    ReadJob(jobName);
    AsciiPath program = MakePath(NextLine());
    StrView childTail = NextLine();
    ShortStr<DosTailMax> childTailCopy;
    Assign(childTailCopy, childTail);
    StrView start = NextLine();
    SetClock(NextLine());
    StrView heapLine = NextLine();
    ChangeDir(start);
    uint16_t environment = MakeEnvironment();
    if (heapLine.Len != 0 && heapLine.Text[0] != '-') {
        uint8_t p = 0;
        HoldBack(program, Number(heapLine, p));
    }

    // The parameter block of 4B00h with the environment made above.
    char line[128];
    line[0] = char(childTailCopy.Len);
    for (uint8_t i = 0; i < childTailCopy.Len; ++i)
        line[1 + i] = childTailCopy.Text[i];
    line[1 + childTailCopy.Len] = '\r';
    uint16_t own = OwnSegment();
    uint16_t block[7] = {environment, uint16_t(Near(line)), own, 0x5C, DosPspSegment,
                         0x6C, DosPspSegment};
    // The program's run with the hook in front of DOS and a Ctrl-C entry of our own;
    // DOS hands the program these entries in its prefix and takes them back at its end.
    uint32_t ownBreak = GetVector(0x23);
    SetVector(0x23, Own(RunnerBreak));
    HookSaved[0] = GetVector(0x23);
    HookSaved[1] = GetVector(0x24);
    HookOldInt21 = GetVector(0x21);
    SetVector(0x21, Own(RunnerHook));
    uint16_t started = DosExecCall(program.Text, block);
    HookTracing = 0;
    SetVector(0x21, HookOldInt21);
    SetVector(0x23, ownBreak);
    if (started != 0)
        Fail("the program could not be started");
    DosRegs r = Regs(0x4D00);
    DosCall(&r);
    WriteResult(View(result), uint8_t(r.eax), uint8_t(r.eax >> 8));
    DosExit(0);
}
