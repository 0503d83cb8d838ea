// Directory searches. DOS keeps a search's state in the disk transfer area; each
// DirEntry's Search bytes serve as that area, set afresh before every call because a
// program run moves it.
//
// DOS itself leaves out hidden, system and volume-label entries that the attributes
// did not ask for; some DOS emulators (DOSBox-X on FAT images) return them anyway,
// so the rule is applied here once more.
#include "dos.h"
#include "int21.h"

namespace {

// The found entry as DOS lays it out in the transfer area.
constexpr uint8_t DtaAttr = 0x15;
constexpr uint8_t DtaTime = 0x16;
constexpr uint8_t DtaDate = 0x18;
constexpr uint8_t DtaSize = 0x1A;
constexpr uint8_t DtaName = 0x1E;
constexpr uint8_t NameBytes = 13;
constexpr uint8_t DtaAsked = 0x0C;  // the search's attributes (DOS 3.0 and later)
static_assert(sizeof(DirEntry::Search) == DtaName + NameBytes, "one transfer area");

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void SetTransferArea(DirEntry& entry)
{
    DosRegs r = Regs(0x1A00);
    r.edx = Near(entry.Search);
    DosCall(&r);
}

constexpr uint8_t AskedOnly = AttrHidden | AttrSystem | AttrVolume;

// One call of 4Eh or 4Fh, the entry filled when it found one.
uint16_t Search(DosRegs& r, DirEntry& entry)
{
    SetTransferArea(entry);
    uint16_t status = DosRun(r);
    if (status != DosOk)
        return status;
    const uint8_t* dta = entry.Search;
    entry.Attr = dta[DtaAttr];
    entry.Time = PackedStamp(Word(dta + DtaDate)) << 16 | Word(dta + DtaTime);
    entry.Size = uint32_t(Word(dta + DtaSize)) | uint32_t(Word(dta + DtaSize + 2)) << 16;
    uint8_t n = 0;
    while (n < NameBytes - 1 && dta[DtaName + n] != 0)
        ++n;
    Assign(entry.Name, StrView{reinterpret_cast<const char*>(dta + DtaName), n});
    return DosOk;
}

// Entries of kinds that were not asked for are passed over.
uint16_t Next(uint16_t status, DirEntry& entry, uint8_t attributes)
{
    while (status == DosOk && (entry.Attr & AskedOnly & ~attributes) != 0) {
        DosRegs r = Regs(0x4F00);
        status = Search(r, entry);
    }
    return status;
}

}  // namespace

extern const uint8_t DosSearchMax = DosPathMax;

// The transfer area holds every field, so each search fills all of them.
uint16_t DosFindFirst(StrView pattern, uint8_t attributes, DirEntry& entry, FindFields)
{
    if (pattern.Len > DosSearchMax)
        return PathNotFound;
    AsciiPath p = MakePath(pattern);
    DosRegs r = Regs(0x4E00);
    r.ecx = attributes;
    r.edx = Near(p.Text);
    return Next(Search(r, entry), entry, attributes);
}

uint16_t DosFindNext(DirEntry& entry)
{
    DosRegs r = Regs(0x4F00);
    return Next(Search(r, entry), entry, entry.Search[DtaAsked]);
}

bool DosFindDetails(DirEntry&)
{
    return true;
}
