// Directory searches. DosFindFirst reads the directory afresh and sorts it by DOS
// name, so every run returns the same entries in the same order; each entry returned
// costs one fstatat at most ("." none: it is the directory's own fstat). A small
// table holds the open searches, so that searches of different DirEntry records (the
// walker's, the locator's) can run side by side.
#include "search.h"

#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clock.h"
#include "dos.h"
#include "drive.h"
#include "hostio.h"

namespace {

struct HostSearch {
    bool Open = false;
    uint32_t Tag = 0;              // tells a live search from a stale DirEntry
    uint64_t LastUse = 0;
    int Fd = -1;                   // the directory, for fstatat
    struct stat Dir = {};          // the directory itself: the "." entry; its device
                                   // tells a subdirectory on another as a mount point
    DirTablePtr Table;
    FcbPattern Pattern;
    uint8_t Attrs = 0;
    size_t Next = 0;               // 0 ".", 1 "..", then 2 + position in ByDos
    bool Dots = false;             // "." and ".." exist (not at the root)
    bool Returned = false;         // an entry has been returned
};

constexpr int SearchSlots = 8;
HostSearch Searches[SearchSlots];
uint32_t NextTag = 1;
uint64_t UseClock = 0;

// What a DirEntry keeps between calls: the slot and the tag of its search.
struct SearchRef {
    uint8_t Slot;
    uint32_t Tag;
};
static_assert(sizeof(SearchRef) <= sizeof(DirEntry::Search), "search state fits");

void Close(HostSearch& s)
{
    if (s.Fd >= 0)
        close(s.Fd);
    s = HostSearch();
}

HostSearch* SearchOf(const DirEntry& entry)
{
    SearchRef ref;
    memcpy(&ref, entry.Search, sizeof ref);
    if (ref.Slot >= SearchSlots)
        return nullptr;
    HostSearch& s = Searches[ref.Slot];
    return s.Open && s.Tag == ref.Tag ? &s : nullptr;
}

// The entry's own earlier search, else a free slot, else the one unused the longest.
HostSearch& SlotFor(DirEntry& entry)
{
    HostSearch* s = SearchOf(entry);
    if (s == nullptr) {
        s = &Searches[0];
        for (HostSearch& t : Searches) {
            if (!t.Open) {
                s = &t;
                break;
            }
            if (t.LastUse < s->LastUse)
                s = &t;
        }
    }
    Close(*s);
    SearchRef ref{static_cast<uint8_t>(s - Searches), NextTag++};
    memcpy(entry.Search, &ref, sizeof ref);
    s->Tag = ref.Tag;
    return *s;
}

// Regular files carry the archive bit, as every file written under DOS does; no write
// permission bit at all makes a file read-only.
uint8_t AttrOf(const struct stat& st, const char* hostName, dev_t dirDev)
{
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode))
        attr = st.st_dev != dirDev ? AttrDirectory | AttrSystem : AttrDirectory;
    else if (S_ISREG(st.st_mode))
        attr = (st.st_mode & 0222) == 0 ? AttrArchive | AttrReadOnly : AttrArchive;
    else
        attr = AttrSystem;  // links (never followed), devices, fifos, sockets
    if (hostName[0] == '.')
        attr |= AttrHidden;
    return attr;
}

// DOS leaves out an entry with a hidden, system or directory bit the search did not ask for.
bool Wanted(uint8_t attr, uint8_t asked)
{
    return (attr & (AttrHidden | AttrSystem | AttrDirectory) & ~asked) == 0;
}

// What d_type tells before any stat: an entry that cannot be wanted is passed over.
bool MayBeWanted(uint8_t type, const char* hostName, uint8_t asked)
{
    uint8_t attr = hostName[0] == '.' ? AttrHidden : 0;
    if (type == DT_DIR)
        attr |= AttrDirectory;
    else if (type != DT_REG && type != DT_UNKNOWN)
        attr |= AttrSystem;
    return Wanted(attr, asked);
}

void Fill(DirEntry& entry, const struct stat& st, uint8_t attr, const char* dosName)
{
    entry.Attr = attr;
    entry.Time = HostStamp(st.st_mtim.tv_sec);
    entry.Size = !S_ISREG(st.st_mode) ? 0
                 : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(st.st_size);
    Assign(entry.Name, dosName);
}

// Moves the search on to its next wanted entry and fills the DirEntry with it.
uint16_t Advance(HostSearch& s, DirEntry& entry)
{
    s.LastUse = ++UseClock;
    const DirTable& t = *s.Table;
    struct stat st;
    for (; s.Next < 2 + t.ByDos.size(); ++s.Next) {
        if (s.Next < 2) {
            const char* dots = s.Next == 0 ? "." : "..";
            if (!s.Dots || !MatchPattern(s.Pattern, dots) || !(s.Attrs & AttrDirectory))
                continue;
            if (s.Next == 0)
                st = s.Dir;
            else if (Retry([&] { return fstatat(s.Fd, dots, &st, AT_SYMLINK_NOFOLLOW); }) != 0)
                continue;
            ++s.Next;
            Fill(entry, st, AttrDirectory, dots);
            s.Returned = true;
            return DosOk;
        }
        uint32_t i = t.ByDos[s.Next - 2];
        const char* host = t.Host[i].c_str();
        if (!MatchPattern(s.Pattern, t.Dos[i].Text) || !MayBeWanted(t.Type[i], host, s.Attrs))
            continue;
        if (Retry([&] { return fstatat(s.Fd, host, &st, AT_SYMLINK_NOFOLLOW); }) != 0)
            continue;  // gone since the directory was read
        uint8_t attr = AttrOf(st, host, s.Dir.st_dev);
        if (!Wanted(attr, s.Attrs))
            continue;
        ++s.Next;
        Fill(entry, st, attr, t.Dos[i].Text);
        s.Returned = true;
        return DosOk;
    }
    uint16_t status = s.Returned ? NoMoreFiles : FileNotFound;
    Close(s);
    return status;
}

} // namespace

uint16_t DosFindFirst(StrView pattern, uint8_t attributes, DirEntry& entry)
{
    CheckBreak();
    // DOS cannot hold a longer pattern; cutting it could name another place.
    if (pattern.Len > DosPathMax)
        return PathNotFound;
    // Searches reach the program drive, so that programs off drive C: can be found.
    DirPlace place = ResolveDir(pattern, Reach::Programs);
    if (place.Status != DosOk)
        return place.Status;
    FcbPattern fcb;
    StrView last{place.Last.data(), static_cast<uint8_t>(place.Last.size())};
    if (place.Last.empty() || !ParsePattern(last, fcb))
        return place.Last.empty() ? PathNotFound : FileNotFound;
    HostSearch& s = SlotFor(entry);
    s.Fd = Retry([&] { return open(place.HostDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (s.Fd < 0 || fstat(s.Fd, &s.Dir) != 0 || !(s.Table = ReadDirTable(s.Fd))) {
        Close(s);
        return PathNotFound;
    }
    KeepDirTable(place.HostDir, s.Table);  // the freshest view of it, for path lookups too
    s.Open = true;
    s.Pattern = fcb;
    s.Attrs = attributes;
    s.Dots = !place.AtRoot;
    return Advance(s, entry);
}

uint16_t DosFindNext(DirEntry& entry)
{
    CheckBreak();
    HostSearch* s = SearchOf(entry);
    if (s == nullptr)
        return NoMoreFiles;
    return Advance(*s, entry);
}

void EndSearches()
{
    for (HostSearch& s : Searches)
        Close(s);
}
