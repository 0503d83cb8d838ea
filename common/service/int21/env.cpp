// What the program prefix and DOS tell about the run: the environment, the command
// tail and the current directory.
#include "dos.h"
#include "int21.h"
#include "text.h"

namespace {

// Offsets in the program prefix.
constexpr uint16_t PspEnvironment = 0x2C;
constexpr uint16_t PspTailLength = 0x80;
constexpr uint16_t PspTail = 0x81;

constexpr uint16_t EnvironmentMax = 0x8000;   // DOS limits the block to 32 KB

// Does the string at offset begin with name and "="?
bool NameAt(uint16_t segment, uint16_t offset, const ShortStr<DosEnvNameMax>& name)
{
    for (uint8_t i = 0; i < name.Len; ++i)
        if (FarByte(segment, uint16_t(offset + i)) != uint8_t(name.Text[i]))
            return false;
    return FarByte(segment, uint16_t(offset + name.Len)) == '=';
}

}  // namespace

void DosGetEnv(StrView name, Str& value)
{
    value.Len = 0;
    ShortStr<DosEnvNameMax> key;
    Assign(key, name);
    for (uint8_t i = 0; i < key.Len; ++i)
        key.Text[i] = UpCase(key.Text[i]);

    uint16_t env = uint16_t(FarByte(DosPspSegment, PspEnvironment)
                            | FarByte(DosPspSegment, PspEnvironment + 1) << 8);
    uint16_t at = 0;
    // Strings "NAME=value", each ended by a zero byte; an empty one ends the block.
    while (at < EnvironmentMax && FarByte(env, at) != 0) {
        if (NameAt(env, at, key)) {
            at = uint16_t(at + key.Len + 1);
            for (char c; (c = char(FarByte(env, at))) != 0 && value.Len < 255; ++at)
                value.Text[value.Len++] = c;
            return;
        }
        while (at < EnvironmentMax && FarByte(env, at) != 0)
            ++at;
        ++at;
    }
}

void DosGetCommandTail(ShortStr<DosTailMax>& tail)
{
    uint8_t n = FarByte(DosPspSegment, PspTailLength);
    tail.Len = 0;
    for (uint8_t i = 0; i < n && i < DosTailMax; ++i)
        tail.Text[tail.Len++] = char(FarByte(DosPspSegment, uint16_t(PspTail + i)));
}

void DosGetCurrentDir(ShortStr<DosDirMax>& dir)
{
    DosRegs drive = Regs(0x1900);
    DosCall(&drive);
    char letter = char('A' + uint8_t(drive.eax));
    Assign(dir, StrView{&letter, 1});
    Append(dir, ":\\");

    char path[DosDirMax - 3];  // 47h writes the path behind C:\, 64 bytes at most
    DosRegs r = Regs(0x4700);  // DL = 0: the current drive
    r.esi = Near(path);
    if (DosRun(r) != 0)
        return;
    uint8_t n = 0;
    while (n < sizeof path && path[n] != 0)
        ++n;
    Append(dir, StrView{path, n});
}
