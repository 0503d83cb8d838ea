// Directory searches. DOS keeps a search's state in the disk transfer area; each
// DirEntry's Search bytes serve as that area, set afresh before every call because a
// program run moves it.
#include "dos.h"
#include "int21.h"

uint16_t LastDosError = 0;

namespace {

// The found entry as DOS lays it out in the transfer area.
constexpr uint8_t DtaAttr = 0x15;
constexpr uint8_t DtaTime = 0x16;
constexpr uint8_t DtaDate = 0x18;
constexpr uint8_t DtaSize = 0x1A;
constexpr uint8_t DtaName = 0x1E;
constexpr uint8_t NameBytes = 13;
static_assert(sizeof(DirEntry::Search) == DtaName + NameBytes, "one transfer area");

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void SetTransferArea(DirEntry& entry)
{
    DosRegs r = Regs(0x1A00);
    r.edx = Near(entry.Search);
    DosCall(&r);
}

void Search(DosRegs& r, DirEntry& entry)
{
    SetTransferArea(entry);
    LastDosError = DosRun(r);
    if (LastDosError != 0)
        return;
    const uint8_t* dta = entry.Search;
    entry.Attr = dta[DtaAttr];
    entry.Time = PackedStamp(Word(dta + DtaDate)) << 16 | Word(dta + DtaTime);
    entry.Size = uint32_t(Word(dta + DtaSize)) | uint32_t(Word(dta + DtaSize + 2)) << 16;
    uint8_t n = 0;
    while (n < NameBytes - 1 && dta[DtaName + n] != 0)
        ++n;
    Assign(entry.Name, StrView{reinterpret_cast<const char*>(dta + DtaName), n});
}

}  // namespace

void DosFindFirst(StrView pattern, uint8_t attributes, DirEntry& entry)
{
    AsciiPath p = MakePath(pattern);
    DosRegs r = Regs(0x4E00);
    r.ecx = attributes;
    r.edx = Near(p.Text);
    Search(r, entry);
}

void DosFindNext(DirEntry& entry)
{
    DosRegs r = Regs(0x4F00);
    Search(r, entry);
}
