// Directory searches over the layer's drive view. DosFindFirst reads the directory
// afresh (one FindFirstFileExW pass, hostdir.h) and goes through it in the order of
// its DOS names (the layer's table), so every run returns the same entries in the same
// order as on Linux; each entry's attributes, size and stamp come from that same read.
// A few searches stay open side by side (the walker's, the locator's), each known to
// its DirEntry by a slot and a tag.
#include <string.h>

#include <memory>

#include "attributes.h"
#include "drive.h"
#include "filetime.h"
#include "hostdir.h"
#include "longpath.h"
#include "names.h"
#include "search.h"
#include "vectors.h"
#include "widetext.h"

namespace {

struct Search {
    bool Open = false;
    uint32_t Tag = 0;              // tells a live search from a stale DirEntry
    uint64_t LastUse = 0;
    DirTablePtr Table;             // the DOS names
    std::unique_ptr<HostDir> Read; // the details of the same read
    std::string Dir;               // host path of the directory
    FcbPattern Pattern;
    uint8_t Asked = 0;             // the attributes asked for
    FindFields Fields = FindFields::All;
    size_t Next = 0;               // 0 ".", 1 "..", then 2 + position in ByDos
    bool AtRoot = false;           // no "." and ".."
    bool Returned = false;
    std::string Current;           // host path of the entry last returned
};

struct SearchRef {
    uint8_t Slot;
    uint32_t Tag;
};
static_assert(sizeof(SearchRef) <= sizeof(DirEntry::Search), "search state fits");

constexpr int SearchSlots = 8;
Search Searches[SearchSlots];
uint32_t NextTag = 1;
uint64_t UseClock = 0;

Search* SearchOf(const DirEntry& entry)
{
    SearchRef ref;
    memcpy(&ref, entry.Search, sizeof ref);
    if (ref.Slot >= SearchSlots)
        return nullptr;
    Search& s = Searches[ref.Slot];
    return s.Open && s.Tag == ref.Tag ? &s : nullptr;
}

// The entry's own earlier search, else a free slot, else the one unused the longest.
Search& SlotFor(DirEntry& entry)
{
    Search* s = SearchOf(entry);
    for (Search& t : Searches) {
        if (s != nullptr)
            break;
        if (!t.Open)
            s = &t;
    }
    if (s == nullptr) {
        s = &Searches[0];
        for (Search& t : Searches)
            if (t.LastUse < s->LastUse)
                s = &t;
    }
    *s = Search();
    SearchRef ref{static_cast<uint8_t>(s - Searches), NextTag++};
    memcpy(entry.Search, &ref, sizeof ref);
    s->Tag = ref.Tag;
    return *s;
}

// DOS passes over an entry whose hidden, system or directory bit was not asked for.
bool Asked(uint8_t attr, uint8_t asked)
{
    constexpr uint8_t Special = AttrHidden | AttrSystem | AttrDirectory;
    return (attr & Special & asked) == (attr & Special);
}

// An entry's details by its host path, afresh; false when it has gone.
bool DetailsOf(const std::string& hostPath, HostDirEntry& found)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    std::wstring wide = LongPath(WideText(hostPath));
    if (wide.empty() || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return false;
    found.Attr = DosAttributes(data.dwFileAttributes);
    bool file = (found.Attr & AttrArchive) != 0;
    found.Size = !file ? 0 : data.nFileSizeHigh != 0 ? 0xFFFFFFFF : data.nFileSizeLow;
    found.Time = StampOfFileTime(data.ftLastWriteTime);
    return true;
}

void Give(Search& s, DirEntry& entry, const HostDirEntry& found, const char* dosName, std::string hostPath)
{
    entry.Attr = found.Attr;
    entry.Time = found.Time;
    entry.Size = found.Size;
    Assign(entry.Name, dosName);
    s.Current = std::move(hostPath);
    s.Returned = true;
    ++s.Next;
}

// Moves the search on to its next wanted entry and fills the DirEntry with it.
uint16_t Advance(Search& s, DirEntry& entry)
{
    CheckBreak();
    s.LastUse = ++UseClock;
    const DirTable& t = *s.Table;
    for (; s.Next < 2 + t.ByDos.size(); ++s.Next) {
        if (s.Next < 2) {
            const char* dots = s.Next == 0 ? "." : "..";
            HostDirEntry found;
            std::string path = s.Next == 0 ? s.Dir : HostChild(s.Dir, "..");
            if (s.AtRoot || !(s.Asked & AttrDirectory) || !MatchPattern(s.Pattern, dots) || !DetailsOf(path, found))
                continue;
            found.Attr = AttrDirectory;
            Give(s, entry, found, dots, std::move(path));
            return DosOk;
        }
        uint32_t i = t.ByDos[s.Next - 2];
        const HostDirEntry* found = s.Read->Find(t.Host[i]);
        if (found == nullptr || !MatchPattern(s.Pattern, t.Dos[i].Text) || !Asked(found->Attr, s.Asked))
            continue;  // gone since, or not wanted
        Give(s, entry, *found, t.Dos[i].Text, HostChild(s.Dir, t.Host[i]));
        return DosOk;
    }
    uint16_t status = s.Returned ? NoMoreFiles : FileNotFound;
    s = Search();
    return status;
}

// Where a search looks and for which names; 0, or the status DOS gives the pattern.
// The program drive is searched too, so that programs off drive C: are found.
uint16_t PlaceOf(StrView pattern, DirPlace& place, FcbPattern& fcb)
{
    if (pattern.Len > DosSearchMax)
        return PathNotFound;
    place = ResolveDir(pattern, Reach::Programs);
    if (place.Status == DosOk && place.Last.empty())
        place.Status = PathNotFound;
    if (place.Status != DosOk)
        return place.Status;
    StrView names{place.Last.data(), static_cast<uint8_t>(place.Last.size())};
    return ParsePattern(names, fcb) ? uint16_t(DosOk) : uint16_t(FileNotFound);
}

} // namespace

// Patterns as long as the core's texts hold: host trees nest deeper than DOS's 79.
extern const uint8_t DosSearchMax = 255;

uint16_t DosFindFirst(StrView pattern, uint8_t attributes, DirEntry& entry, FindFields fields)
{
    CheckBreak();
    DirPlace place;
    FcbPattern fcb;
    if (uint16_t status = PlaceOf(pattern, place, fcb))
        return status;
    Search& s = SlotFor(entry);
    HostDir* read = nullptr;
    if (uint16_t status = OpenHostDir(place.HostDir, read))
        return status;
    s.Read.reset(read);
    DirTablePtr table = ReadDirTable(*read);
    if (!table)
        return PathNotFound;
    s.Table = KeepDirTable(place.HostDir, table);  // the freshest view, for path lookups too
    s.Open = true;
    s.Dir = std::move(place.HostDir);
    s.Pattern = fcb;
    s.Asked = attributes;
    s.Fields = fields;
    s.AtRoot = place.AtRoot;
    return Advance(s, entry);
}

uint16_t DosFindNext(DirEntry& entry)
{
    Search* s = SearchOf(entry);
    if (s == nullptr) {
        CheckBreak();
        return NoMoreFiles;
    }
    return Advance(*s, entry);
}

// The read gave every detail already; a search by names asks again, so that an entry
// removed since is passed over as the search would have.
bool DosFindDetails(DirEntry& entry)
{
    Search* s = SearchOf(entry);
    if (s == nullptr || s->Fields == FindFields::All)
        return true;
    HostDirEntry found;
    if (!DetailsOf(s->Current, found))
        return false;
    entry.Attr = found.Attr;
    entry.Time = found.Time;
    entry.Size = found.Size;
    return true;
}

void EndSearches()
{
    for (Search& s : Searches)
        s = Search();
}
