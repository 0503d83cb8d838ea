// Start and end of a DOS run: the entry from the start-up code, the Ctrl-C and
// critical-error entries, the status of every DOS call, the exit, and the code
// locations of the run-failure report.
#include "dos.h"
#include "entry.h"
#include "int21.h"

extern "C" uint16_t DosCriticalError;
extern "C" uint8_t DosCriticalSeen;
extern "C" void DosBreakHandler();
extern "C" void DosCriticalHandler();

namespace {

constexpr uint8_t BreakVector = 0x23;
constexpr uint8_t CriticalVector = 0x24;

void (*BreakAction)() = nullptr;
bool VectorsTaken = false;
bool VectorsLent = false;
uint32_t SavedBreak = 0;      // segment:offset as DOS keeps them
uint32_t SavedCritical = 0;

uint32_t GetVector(uint8_t number)
{
    DosRegs r = Regs(0x3500u | number);
    DosCall(&r);
    return uint32_t(r.es) << 16 | uint16_t(r.ebx);
}

void SetVector(uint8_t number, uint32_t vector)
{
    // 25h takes the new entry in DS:DX; DS must stay the program's segment, so the
    // far entry goes in through a tiny stub that swaps DS around the call.
    uint16_t segment = uint16_t(vector >> 16);
    uint16_t offset = uint16_t(vector);
    asm volatile("pushw %%ds\n\t"
                 "mov %w1, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 :
                 : "a"(0x2500u | number), "r"(segment), "d"(offset)
                 : "memory", "cc");
}

uint32_t OwnEntry(void (*handler)())
{
    return uint32_t(OwnSegment()) << 16 | uint16_t(Near(reinterpret_cast<const void*>(handler)));
}

}  // namespace

uint16_t OwnSegment()
{
    uint16_t cs;
    asm("mov %%cs, %0" : "=r"(cs));
    return cs;
}

DosRegs Regs(uint16_t ax)
{
    DosRegs r{};
    r.eax = ax;
    r.es = OwnSegment();
    return r;
}

uint16_t DosRun(DosRegs& r)
{
    DosCriticalSeen = 0;
    DosCall(&r);
    if (DosCriticalSeen != 0)
        return CriticalStatus(uint8_t(DosCriticalError));
    return (r.flags & CarryFlag) != 0 ? uint16_t(r.eax) : 0;
}

AsciiPath MakePath(StrView path)
{
    AsciiPath p;
    for (uint8_t i = 0; i < path.Len; ++i)
        p.Text[i] = path.Text[i];
    p.Text[path.Len] = 0;
    return p;
}

uint8_t FarByte(uint16_t segment, uint16_t offset)
{
    uint8_t value;
    asm volatile("mov %w1, %%fs\n\t"
                 "movb %%fs:(%w2), %0"
                 : "=q"(value)
                 : "r"(segment), "b"(offset));
    return value;
}

// Called by the start-up code once the segment registers, the stack and the
// uninitialised data are set.
extern "C" [[noreturn]] void DosStart()
{
    ProgramEntry();
    DosExit(0);
}

// Ctrl-C, from the INT 23h handler: DOS has left the call that saw the break, so the
// action may use DOS freely. It ends the run and never comes back.
extern "C" [[noreturn]] void DosBreak()
{
    BreakAction();
    DosExit(0xFF);
}

void DosTakeVectors(void (*onBreak)())
{
    BreakAction = onBreak;
    if (VectorsTaken)
        return;
    SavedBreak = GetVector(BreakVector);
    SavedCritical = GetVector(CriticalVector);
    SetVector(BreakVector, OwnEntry(DosBreakHandler));
    SetVector(CriticalVector, OwnEntry(DosCriticalHandler));
    VectorsTaken = true;
}

// DOS adds no lines of its own to the program's output.
void DosSetOutputFlush(void (*)()) {}

void DosRestoreVectors()
{
    if (!VectorsTaken)
        return;
    SetVector(BreakVector, SavedBreak);
    SetVector(CriticalVector, SavedCritical);
    VectorsTaken = false;
}

void LendVectors()
{
    VectorsLent = VectorsTaken;
    DosRestoreVectors();
}

void ReclaimVectors()
{
    if (VectorsLent)
        DosTakeVectors(BreakAction);
    VectorsLent = false;
}

// Every way out passes here; the entries must not point into memory that DOS is
// about to free, whoever ended the run.
void DosExit(uint8_t code)
{
    DosRestoreVectors();
    asm volatile("int $0x21" : : "a"(0x4C00u | code));
    __builtin_unreachable();
}

// The segment relative to the load image, as DOS tools count it, and the offset: the
// segment is always 0000 here, since code, data and stack share one segment.
uint32_t DosCodeLocation(const void* address)
{
    uint16_t loadSegment = uint16_t(DosPspSegment + 0x10);
    return uint32_t(uint16_t(OwnSegment() - loadSegment)) << 16 | uint16_t(Near(address));
}
