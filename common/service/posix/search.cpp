// Directory searches. DosFindFirst reads the directory afresh and sorts it by DOS
// name, so every run returns the same entries in the same order. Each entry returned
// costs one fstatat at most ("." the directory's own, made once when needed),
// unless a breadth-first walk had it read ahead (readahead.h); a NameFirst search
// stats only directories and entries whose d_type says nothing, and a file when
// DosFindDetails asks, always afresh, so a file removed in between is not offered. A
// small table holds the open searches, so that searches of different DirEntry records
// (the walker's, the locator's) can run side by side.
#include "search.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clock.h"
#include "dos.h"
#include "drive.h"
#include "hostdir.h"
#include "hostio.h"
#include "readahead.h"

namespace {


struct HostSearch {
    bool Open = false;
    uint32_t Tag = 0;              // tells a live search from a stale DirEntry
    uint64_t LastUse = 0;
    int Fd = -1;                   // the directory, for fstatat
    bool DirKnown = false;         // Dir has been read
    bool DevKnown = false;         // Dev is the directory's device, from its parent's search
    dev_t Dev = 0;
    struct stat Dir = {};          // the directory itself: the "." entry; its device
                                   // tells a subdirectory on another as a mount point
    FindFields Fields = FindFields::All;
    const char* Current = nullptr; // host name of the entry last returned
    long CurrentIndex = -1;        // its index in Table, -1 for "." and ".."
    bool Complete = true;          // its Time, Size and read-only bit are filled
    struct stat CurrentSt = {};    // its stat, once Complete
    DirTablePtr Table;
    std::string HostDir;
    std::string TypedDir;          // the pattern up to its last separator, as typed (drive C:)
    std::shared_ptr<const AheadDir> Ahead;  // stats read ahead, or null
    FcbPattern Pattern;
    uint8_t Attrs = 0;
    size_t Next = 0;               // 0 ".", 1 "..", then 2 + position in ByDos
    bool Dots = false;             // "." and ".." exist (not at the root)
    bool Returned = false;         // an entry has been returned
    bool Denied = false;           // a detail's stat was refused: not to be searched
};

constexpr int SearchSlots = 8;
HostSearch Searches[SearchSlots];
uint32_t NextTag = 1;
uint64_t UseClock = 0;

// What a DirEntry keeps between calls: the slot and the tag of its search.
static_assert(sizeof(SearchRef) <= sizeof(DirEntry::Search), "search state fits");

void Close(HostSearch& s)
{
    if (s.Fd >= 0)
        close(s.Fd);
    s = HostSearch();
}

// The search a reference names while it is still open, else null.
HostSearch* Live(const SearchRef& ref)
{
    if (ref.Slot >= SearchSlots)
        return nullptr;
    HostSearch& s = Searches[ref.Slot];
    return s.Open && s.Tag == ref.Tag ? &s : nullptr;
}

HostSearch* SearchOf(const DirEntry& entry)
{
    SearchRef ref;
    memcpy(&ref, entry.Search, sizeof ref);
    return Live(ref);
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

// The directory's own stat, read once per search. It is looked up as "." rather than
// through the descriptor, so that a directory that may be read but not searched
// refuses it as it refuses the stat of each of its entries.
const struct stat* DirStat(HostSearch& s)
{
    if (!s.DirKnown && fstatat(s.Fd, ".", &s.Dir, AT_SYMLINK_NOFOLLOW) == 0)
        s.DirKnown = true;
    return s.DirKnown ? &s.Dir : nullptr;
}

// Regular files carry the archive bit, as every file written under DOS does.
uint8_t ReadOnlyBit(const struct stat& st) { return ReadOnly(st) ? AttrReadOnly : 0; }

uint8_t AttrOf(const struct stat& st, const char* hostName, HostSearch& s)
{
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) {
        const struct stat* dir = s.DevKnown ? nullptr : DirStat(s);
        bool known = s.DevKnown || dir != nullptr;
        dev_t dev = s.DevKnown ? s.Dev : dir != nullptr ? dir->st_dev : 0;
        attr = known && st.st_dev != dev ? AttrDirectory | AttrSystem : AttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
        attr = AttrArchive | ReadOnlyBit(st);
    } else {
        attr = AttrSystem;  // links (never followed), devices, fifos, sockets
    }
    if (hostName[0] == '.')
        attr |= AttrHidden;
    return attr;
}

// What d_type tells before any stat: all but the read-only bit of a regular file or an
// entry of another kind; a directory's mount point and an unknown kind need the stat.
uint8_t TypeAttr(HostKind kind, const char* hostName)
{
    uint8_t attr = hostName[0] == '.' ? AttrHidden : 0;
    if (kind == HostKind::Directory)
        attr |= AttrDirectory;
    else if (kind == HostKind::File)
        attr |= AttrArchive;
    else if (kind != HostKind::Unknown)
        attr |= AttrSystem;
    return attr;
}

// DOS leaves out an entry with a hidden, system or directory bit the search did not ask for.
bool Wanted(uint8_t attr, uint8_t asked)
{
    return (attr & (AttrHidden | AttrSystem | AttrDirectory) & ~asked) == 0;
}

void FillDetails(DirEntry& entry, const struct stat& st)
{
    entry.Time = HostStamp(st.st_mtim.tv_sec);
    entry.Size = !S_ISREG(st.st_mode) ? 0
                 : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(st.st_size);
}

// Returns the entry at index (-1 for "." and ".."); its details come from st, or later
// (st null).
void Give(HostSearch& s, DirEntry& entry, const struct stat* st, uint8_t attr, long index,
          const char* host, const char* dosName)
{
    ++s.Next;
    entry.Attr = attr;
    if (st != nullptr) {
        FillDetails(entry, *st);
        s.CurrentSt = *st;
    } else {
        entry.Time = 0;
        entry.Size = 0;
    }
    Assign(entry.Name, dosName);
    s.Current = host;
    s.CurrentIndex = index;
    s.Complete = st != nullptr;
    s.Returned = true;
}

// The stat of the name at index (-1: "..") in the search's directory: read ahead, or
// made now (also where the read ahead failed, so that its error is this one's). 0, or
// the errno.
int StatName(const HostSearch& s, long index, const char* host, struct stat& st)
{
    if (s.Ahead != nullptr && s.Ahead->Stated) {
        const AheadStat* a = index >= 0 ? &s.Ahead->Stats[static_cast<size_t>(index)] : &s.Ahead->Parent;
        if (a->Found) {
            st = a->St;
            return 0;
        }
    }
    return Retry([&] { return fstatat(s.Fd, host, &st, AT_SYMLINK_NOFOLLOW); }) == 0 ? 0 : errno;
}

// The current entry's stat: "." is the directory's own. 0, or the errno.
int StatCurrent(HostSearch& s, struct stat& st)
{
    if (strcmp(s.Current, ".") == 0) {
        const struct stat* dir = DirStat(s);
        if (dir == nullptr)
            return errno;
        st = *dir;
        return 0;
    }
    return StatName(s, s.CurrentIndex, s.Current, st);
}

// A stat refused (EACCES) in a directory that could be opened and read means that it
// may not be searched: its names are there, but none of them can be looked into. The
// search ends as one of an unreadable directory does, rather than take its entries for
// gone: at its start, where the directory's own stat is refused, or where the
// permission was taken away since.
uint16_t Refused(HostSearch& s)
{
    Close(s);
    return AccessDenied;
}

// Moves the search on to its next wanted entry and fills the DirEntry with it.
uint16_t Advance(HostSearch& s, DirEntry& entry)
{
    s.LastUse = ++UseClock;
    const DirTable& t = *s.Table;
    bool all = s.Fields == FindFields::All;
    struct stat st;
    for (; s.Next < 2 + t.ByDos.size(); ++s.Next) {
        if (s.Next < 2) {
            const char* dots = s.Next == 0 ? "." : "..";
            if (!s.Dots || !MatchPattern(s.Pattern, dots) || !(s.Attrs & AttrDirectory))
                continue;
            s.Current = dots;
            s.CurrentIndex = -1;
            int err = all ? StatCurrent(s, st) : 0;
            if (err == EACCES)
                return Refused(s);
            if (err != 0)
                continue;
            Give(s, entry, all ? &st : nullptr, AttrDirectory, -1, dots, dots);
            return DosOk;
        }
        uint32_t i = t.ByDos[s.Next - 2];
        const char* host = t.Host[i].c_str();
        uint8_t told = TypeAttr(t.Kind[i], host);
        if (!MatchPattern(s.Pattern, t.Dos[i].Text) || !Wanted(told, s.Attrs))
            continue;
        if (!all && (told & (AttrArchive | AttrSystem)) != 0) {
            Give(s, entry, nullptr, told, i, host, t.Dos[i].Text);
            return DosOk;
        }
        int err = StatName(s, i, host, st);
        if (err == EACCES)
            return Refused(s);
        if (err != 0)
            continue;  // gone since the directory was read
        uint8_t attr = AttrOf(st, host, s);
        if (!Wanted(attr, s.Attrs))
            continue;
        // A breadth-first walk will search it later.
        if (attr == AttrDirectory)
            ExpectDir(s.HostDir, t.Host[i], t.Dos[i].Text, st, !all);
        Give(s, entry, &st, attr, i, host, t.Dos[i].Text);
        return DosOk;
    }
    uint16_t status = s.Returned ? NoMoreFiles : FileNotFound;
    Close(s);
    return status;
}

} // namespace

// Host directories nest deeper than DOS allows: their paths are searched as far as
// the core's texts can name them.
extern const uint8_t DosSearchMax = 255;

uint16_t DosFindFirst(StrView pattern, uint8_t attributes, DirEntry& entry, FindFields fields)
{
    CheckBreak();
    if (pattern.Len > DosSearchMax)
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
    s.HostDir = std::move(place.HostDir);
    bool programDrive = pattern.Len >= 2 && pattern.Text[1] == ':' && (pattern.Text[0] & ~0x20) == ProgramDrive;
    s.TypedDir.assign(programDrive ? 0 : pattern.Len - place.Last.size(), '\0');
    memcpy(&s.TypedDir[0], pattern.Text, s.TypedDir.size());
    s.Fd = Retry([&] { return OpenDir(s.HostDir); });
    int openError = s.Fd < 0 ? errno : 0;
    if (s.Fd >= 0) {
        AheadTake got = TakeAhead(s.HostDir);
        s.DevKnown = got.Expected;
        s.Dev = got.Seen.st_dev;
        // A search by names stats each entry it acts on afresh: it takes the names read
        // a moment ago as they are. Stats read ahead serve only while the directory is
        // as it was when it was noted.
        const struct stat* now = nullptr;
        bool taken = got.Dir && (fields == FindFields::NameFirst ||
                                 ((now = DirStat(s)) != nullptr && StillSame(got.Seen, *now)));
        if (taken) {
            s.Ahead = std::move(got.Dir);
            s.Table = KeepDirTable(s.HostDir, s.Ahead->Table);
        }
    }
    HostDir opened(s.Fd);
    if (s.Fd >= 0 && !s.Table && (s.Table = ReadDirTable(opened)))
        s.Table = KeepDirTable(s.HostDir, s.Table);  // the freshest view of it, for path lookups too
    if (s.Fd < 0 || !s.Table) {
        Close(s);
        // A directory that has gone is not found; one the host will not open (no read
        // permission, a failing disk) says why, as DOS would.
        return openError == 0 || openError == ENOENT ? uint16_t(PathNotFound) : StatusOf(openError);
    }
    // The directory's own stat tells at once whether it may be searched, where "." and
    // the mount points take it anyway. A search by names stats neither: there the first
    // stat refused, of a subdirectory or of a file the caller asks details of, tells.
    if (fields == FindFields::All && DirStat(s) == nullptr && errno == EACCES)
        return Refused(s);
    s.Open = true;
    s.Pattern = fcb;
    s.Attrs = attributes;
    s.Fields = fields;
    s.Dots = !place.AtRoot;
    return Advance(s, entry);
}

uint16_t DosFindNext(DirEntry& entry)
{
    CheckBreak();
    HostSearch* s = SearchOf(entry);
    if (s == nullptr)
        return NoMoreFiles;
    if (s->Denied)
        return Refused(*s);
    return Advance(*s, entry);
}

bool DosFindDetails(DirEntry& entry)
{
    HostSearch* s = SearchOf(entry);
    if (s == nullptr || s->Complete)
        return true;
    struct stat st;
    if (int err = StatCurrent(*s, st); err != 0) {
        // Refused: the directory may not be searched, and the search ends there.
        s->Denied = err == EACCES;
        return false;
    }
    entry.Attr = static_cast<uint8_t>(entry.Attr | ReadOnlyBit(st));
    FillDetails(entry, st);
    s->CurrentSt = st;
    s->Complete = true;
    return true;
}

bool FindCurrentEntry(const std::string& hostPath, CurrentEntry& entry)
{
    for (const HostSearch& s : Searches) {
        if (!s.Open || !s.Complete || s.Current == nullptr || s.CurrentIndex < 0)
            continue;
        size_t dir = s.HostDir == "/" ? 0 : s.HostDir.size();
        if (hostPath.size() > dir && hostPath.compare(0, dir, s.HostDir, 0, dir) == 0 && hostPath[dir] == '/'
            && hostPath.compare(dir + 1, std::string::npos, s.Current) == 0) {
            entry.St = s.CurrentSt;
            entry.Search = SearchRef{static_cast<uint8_t>(&s - Searches), s.Tag};
            return true;
        }
    }
    return false;
}

bool FindCurrentByDosPath(StrView path, std::string& hostPath, CurrentEntry& entry)
{
    for (const HostSearch& s : Searches) {
        if (!s.Open || !s.Complete || s.Current == nullptr || s.CurrentIndex < 0 || s.TypedDir.empty())
            continue;
        const char* dos = s.Table->Dos[static_cast<size_t>(s.CurrentIndex)].Text;
        size_t dir = s.TypedDir.size();
        if (path.Len != dir + strlen(dos) || memcmp(path.Text, s.TypedDir.data(), dir) != 0 ||
            memcmp(path.Text + dir, dos, path.Len - dir) != 0)
            continue;
        // Built in the caller's text, which keeps its room from one file to the next.
        hostPath.assign(s.HostDir, 0, s.HostDir == "/" ? 0 : s.HostDir.size()).append(1, '/').append(s.Current);
        entry.St = s.CurrentSt;
        entry.Search = SearchRef{static_cast<uint8_t>(&s - Searches), s.Tag};
        return true;
    }
    return false;
}

int SearchDirFd(const SearchRef& search)
{
    const HostSearch* s = Live(search);
    return s != nullptr ? s->Fd : -1;
}

bool ReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

void EndSearches()
{
    for (HostSearch& s : Searches)
        Close(s);
}
