// The stand-in PKZIP of the DOS tests. KEEPUP runs it as PKZIP.EXE (the tests also
// place it as PKZIP.COM: DOS runs it by its MZ signature); it archives nothing and
// records on drive D: what it was given:
//   PKTAIL.TXT  its command tail, byte for byte
//   PKLIST.TXT  a whole copy of the file named after the first "@", when it can be read
//   PKRAN.TXT   its own path, as DOS gives it at the end of the environment
//   PKMEM.TXT   "<largest free block> <parent's block>" in paragraphs: what KEEPUP
//               left free and what it kept while the stand-in runs
// Its exit code comes from the line "<code> <path>" for its own path in D:\PKEXIT.TXT,
// 0 when no line names it; KEEPUP reports any other. When a line of D:\PKTALK.TXT names it
// the same way, it writes the line "PKZIP AT WORK" to the standard output it shares
// with KEEPUP.
#include "dos.h"
#include "entry.h"
#include "int21.h"

namespace {

constexpr uint16_t PspParent = 0x16;
constexpr uint16_t PspEnvironment = 0x2C;

char Buffer[4096];

uint16_t Word(uint16_t segment, uint16_t offset)
{
    return uint16_t(FarByte(segment, offset) | FarByte(segment, uint16_t(offset + 1)) << 8);
}

void Record(const char* name, const char* data, uint16_t count)
{
    DosHandle handle;
    if (DosCreate(View(name), handle) != 0)
        return;
    DosWrite(handle, data, count);
    DosClose(handle);
}

// Opens a file to read; its handle, or -1.
int32_t OpenToRead(StrView name)
{
    AsciiPath path = MakePath(name);
    DosRegs r = Regs(0x3D00);
    r.edx = Near(path.Text);
    return DosRun(r) == 0 ? int32_t(uint16_t(r.eax)) : -1;
}

// The next bytes of a file into Buffer; their count, 0 at the end or on an error.
uint16_t ReadSome(uint16_t handle)
{
    DosRegs r = Regs(0x3F00);
    r.ebx = handle;
    r.ecx = sizeof Buffer;
    r.edx = Near(Buffer);
    return DosRun(r) == 0 ? uint16_t(r.eax) : 0;
}

// The start of a file (all of a small one) in Buffer; the byte count, or -1.
int32_t Slurp(StrView name)
{
    int32_t handle = OpenToRead(name);
    if (handle < 0)
        return -1;
    uint16_t n = ReadSome(uint16_t(handle));
    DosClose(uint16_t(handle));
    return n;
}

// Copies a whole file, any size, into a record; nothing when it cannot be opened.
void CopyInto(const char* record, StrView name)
{
    int32_t from = OpenToRead(name);
    if (from < 0)
        return;
    DosHandle to;
    if (DosCreate(View(record), to) == 0) {
        for (uint16_t n; (n = ReadSome(uint16_t(from))) != 0;)
            DosWrite(to, Buffer, n);
        DosClose(to);
    }
    DosClose(uint16_t(from));
}

void Decimal(Str& text, uint16_t n)
{
    char digits[5];
    uint8_t count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n = uint16_t(n / 10);
    } while (n != 0);
    while (count != 0)
        Append(text, digits[--count]);
}

// The program's own path, after the environment's strings and a word count.
void OwnPath(Str& path)
{
    uint16_t env = Word(DosPspSegment, PspEnvironment);
    uint16_t at = 0;
    while (FarByte(env, at) != 0 || FarByte(env, uint16_t(at + 1)) != 0)
        ++at;
    at = uint16_t(at + 4);
    path.Len = 0;
    for (char c; (c = char(FarByte(env, at))) != 0 && path.Len < 255; ++at)
        path.Text[path.Len++] = c;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool SameName(StrView a, StrView b)
{
    if (a.Len != b.Len)
        return false;
    for (uint8_t i = 0; i < a.Len; ++i)
        if (Upper(a.Text[i]) != Upper(b.Text[i]))
            return false;
    return true;
}

// The number on the line "<number> <path>" of file that names self; -1 for none.
int16_t NumberFor(const char* file, StrView self)
{
    int32_t n = Slurp(View(file));
    for (int32_t at = 0; at < n;) {
        uint8_t code = 0;
        for (; at < n && Buffer[at] >= '0' && Buffer[at] <= '9'; ++at)
            code = uint8_t(code * 10 + (Buffer[at] - '0'));
        if (at < n && Buffer[at] == ' ')
            ++at;
        int32_t start = at;
        while (at < n && Buffer[at] != '\r' && Buffer[at] != '\n')
            ++at;
        if (SameName(StrView{Buffer + start, uint8_t(at - start)}, self))
            return code;
        while (at < n && (Buffer[at] == '\r' || Buffer[at] == '\n'))
            ++at;
    }
    return -1;
}

}  // namespace

extern const LoadRequest ProgramLoad = {4096, 0};
extern const char ProgramCpuRefusal[] = "PKZIP: needs an 80386 or later processor.\r\n$";

extern "C" void ProgramEntry()
{
    // Before anything else: what was left free, and what the parent kept.
    DosRegs r = Regs(0x4800);
    r.ebx = 0xFFFF;
    DosRun(r);
    uint16_t largest = uint16_t(r.ebx);
    uint16_t parent = Word(DosPspSegment, PspParent);
    uint16_t kept = Word(uint16_t(parent - 1), 3);
    Str memory;
    memory.Len = 0;
    Decimal(memory, largest);
    Append(memory, ' ');
    Decimal(memory, kept);
    Record("D:\\PKMEM.TXT", memory.Text, memory.Len);

    ShortStr<DosTailMax> tail;
    DosGetCommandTail(tail);
    Record("D:\\PKTAIL.TXT", tail.Text, tail.Len);

    uint8_t at = Pos('@', View(tail));
    if (at != 0) {
        uint8_t end = at;
        while (end < tail.Len && uint8_t(tail.Text[end]) > ' ')
            ++end;
        CopyInto("D:\\PKLIST.TXT", StrView{tail.Text + at, uint8_t(end - at)});
    }

    Str self;
    OwnPath(self);
    Record("D:\\PKRAN.TXT", self.Text, self.Len);
    if (NumberFor("D:\\PKTALK.TXT", View(self)) >= 0) {
        constexpr char Talk[] = "PKZIP AT WORK\r\n";
        DosWrite(StdOutput, Talk, sizeof Talk - 1);
    }
    int16_t code = NumberFor("D:\\PKEXIT.TXT", View(self));
    DosExit(uint8_t(code < 0 ? 0 : code));
}
