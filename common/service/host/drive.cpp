#include "drive.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <unordered_map>

#include <string.h>

#include "dos.h"

namespace {

std::string Root;  // "" for "/", else without a trailing separator
DriveWatcher Watcher;

// A host directory reached from a drive's root: its path and where each level's name
// ends in it, so that ".." cuts the path back without building it again.
struct Spot {
    std::string Path;          // the drive's root, then "/name" per level; "" is "/"
    std::vector<size_t> Ends;  // the end of each level in Path, from the top down
    size_t Base = 0;           // the length of the drive's root in Path

    bool AtRoot() const { return Ends.empty(); }
    std::string HostPath() const { return Path.empty() ? "/" : Path; }
    void Enter(const std::string& name)
    {
        Path += HostSeparator;
        Path += name;
        Ends.push_back(Path.size());
    }
    void Leave()  // at the root it stays there
    {
        if (Ends.empty())
            return;
        Ends.pop_back();
        Path.resize(Ends.empty() ? Base : Ends.back());
    }
};

Spot Cwd;  // the working directory

// The root of drive C:, or of the program drive: the whole host filesystem.
Spot RootOf(bool programDrive)
{
    return programDrive ? Spot{"", {}, 0} : Spot{Root, {}, Root.size()};
}

// Directory tables by host path, the most recently used first. Path resolution reads
// every directory on the way, so without the cache a walk would read a large parent
// once per subdirectory, which nearly doubles the time of a whole-drive walk (the
// README's benchmarks give the figures). The one used the longest ago goes first when
// the cache holds too many tables or too many names, so that the ancestors a walk keeps
// passing stay, and memory grows only with the size of the directories on one path:
// those above the table just read stay however large, since a walk of a wide directory
// looks each of its subdirectories up in it (60,000 sibling directories were read again
// for each one).
constexpr size_t CacheLimit = 256, CacheNameLimit = 2048;
struct CachedDir {
    std::string HostDir;
    DirTablePtr Table;
};
std::list<CachedDir> Recent;
std::unordered_map<std::string, std::list<CachedDir>::iterator> Cache;
size_t CachedNames = 0;

// The directory part of the last path resolved (up to its last separator, as typed)
// and where it led. A walk resolves the same directory for each of its files, and
// resolving it again would look up the same names in the same tables of its
// ancestors, a tenth of a stamping walk's time (the README's benchmarks give the
// figures); so it stands until one of those is read anew (which may show other names)
// or the cache is emptied. Not kept when a stat had to tell a directory (that answer
// is not cached) or when ".." led through a directory not above it.
struct ResolvedDir {
    bool Valid = false;
    std::string Typed;
    Spot Place;
};
ResolvedDir LastDir;

// Whether hostDir is one of the directories above spot (the root included).
bool Above(const std::string& hostDir, const Spot& spot)
{
    for (size_t level = 0; level < spot.Ends.size(); ++level) {
        size_t len = level == 0 ? spot.Base : spot.Ends[level - 1];
        if (len == 0 ? hostDir == "/" : hostDir.size() == len && spot.Path.compare(0, len, hostDir) == 0)
            return true;
    }
    return false;
}

// Whether the host directory dir lies above inner.
bool Holds(const std::string& dir, const std::string& inner)
{
    size_t n = dir.size();
    return n < inner.size() && inner.compare(0, n, dir) == 0 &&
           (n == 0 || dir.back() == HostSeparator || inner[n] == HostSeparator);
}

void Drop(std::list<CachedDir>::iterator at)
{
    CachedNames -= at->Table->Host.size();
    Cache.erase(at->HostDir);
    Recent.erase(at);
}

} // namespace

DirTablePtr KeepDirTable(const std::string& hostDir, DirTablePtr table)
{
    table = KeepGivenNames(hostDir, std::move(table));
    auto old = Cache.find(hostDir);
    if (old != Cache.end())
        Drop(old->second);
    Recent.push_front(CachedDir{hostDir, table});
    Cache.emplace(hostDir, Recent.begin());
    CachedNames += table->Host.size();
    if (LastDir.Valid && Above(hostDir, LastDir.Place))
        LastDir.Valid = false;
    // The newest table stays even when it alone holds more names than the limit.
    auto kept = Recent.end();  // the oldest of those kept above hostDir
    while (std::prev(kept) != Recent.begin() &&
           (Recent.size() > CacheLimit || CachedNames > CacheNameLimit)) {
        auto oldest = std::prev(kept);
        if (Holds(oldest->HostDir, hostDir))
            kept = oldest;
        else
            Drop(oldest);
    }
    return table;
}

namespace {

DirTablePtr TableOf(const std::string& hostDir, bool fresh)
{
    if (!fresh) {
        auto hit = Cache.find(hostDir);
        if (hit != Cache.end()) {
            Recent.splice(Recent.begin(), Recent, hit->second);
            return hit->second->Table;
        }
    }
    HostDir* dir;
    if (OpenHostDir(hostDir, dir) != 0)
        return nullptr;
    DirTablePtr table = ReadDirTable(*dir);
    CloseHostDir(dir);
    return table ? KeepDirTable(hostDir, table) : nullptr;
}

// Whether entry i is a directory; told tells whether the read said so (else a stat did).
bool IsDir(const std::string& hostDir, const DirTable& t, long i, bool& told)
{
    told = t.Kind[i] != HostKind::Unknown;
    if (told)
        return t.Kind[i] == HostKind::Directory;
    return HostKindOf(HostChild(hostDir, t.Host[i])) == HostKind::Directory;
}

// Looks a DOS name up in a directory; a miss in a cached table reads the directory
// again once, for entries made since by someone else.
long LookUp(const std::string& hostDir, DirTablePtr& table, const char* dosName)
{
    long i = FindDos(*table, dosName);
    if (i < 0) {
        if (DirTablePtr fresh = TableOf(hostDir, true)) {
            table = fresh;
            i = FindDos(*table, dosName);
        }
    }
    return i;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Enters the directories named in path[from, to): Status 0 or 3.
uint16_t Walk(StrView path, uint8_t from, uint8_t to, Spot& spot, bool& cacheable)
{
    DirTablePtr table;
    for (uint8_t i = from; i < to;) {
        uint8_t end = i;
        while (end < to && !IsSeparator(path.Text[end]))
            ++end;
        StrView part{path.Text + i, static_cast<uint8_t>(end - i)};
        i = end + 1;
        if (part.Len == 0 || Equal(part, View(".")))
            continue;
        if (Equal(part, View(".."))) {
            spot.Leave();
            table = nullptr;
            cacheable = false;  // the way went through a directory no longer above
            continue;
        }
        std::string dir = spot.HostPath();
        DosName name;
        bool parsed = ParseDosName(part, name);
        const char* noted = nullptr;
        if (!table && parsed && i >= to && Watcher.Expected != nullptr && Cache.find(dir) == Cache.end() &&
            (noted = Watcher.Expected(dir, name.Text)) != nullptr) {
            spot.Enter(noted);  // the next directory of a walk, as its parent's search gave it
            continue;
        }
        if (!table)
            table = TableOf(dir, false);
        long k = -1;
        if (table && parsed)
            k = LookUp(dir, table, name.Text);
        bool told = true;
        if (k < 0 || !IsDir(dir, *table, k, told))
            return PathNotFound;
        cacheable = cacheable && told;
        spot.Enter(table->Host[k]);
        table = nullptr;
    }
    return 0;
}

// Index of a host name in the table, -1 when absent (a binary search).
long FindHost(const DirTable& t, const std::string& hostName)
{
    auto at = std::lower_bound(t.Host.begin(), t.Host.end(), hostName);
    return at != t.Host.end() && *at == hostName ? at - t.Host.begin() : -1;
}

} // namespace

long FindDos(const DirTable& t, const char* dosName)
{
    auto at = std::lower_bound(t.ByDos.begin(), t.ByDos.end(), dosName,
        [&](uint32_t i, const char* name) { return strcmp(t.Dos[i].Text, name) < 0; });
    return at != t.ByDos.end() && strcmp(t.Dos[*at].Text, dosName) == 0 ? static_cast<long>(*at) : -1L;
}

void MapDrive(const std::string& root, const std::string& cwd)
{
    Root = root == "/" ? "" : root;
    Cwd = RootOf(false);
    for (size_t at = Root.size(); at < cwd.size();) {
        size_t end = cwd.find(HostSeparator, at + 1);
        if (end == std::string::npos)
            end = cwd.size();
        if (end > at + 1)
            Cwd.Enter(cwd.substr(at + 1, end - at - 1));
        at = end;
    }
    ForgetDirs();
}

DirTablePtr ReadDirTable(HostDir& dir)
{
    auto table = std::make_shared<DirTable>();
    if (!ReadHostDir(dir, table->Host, table->Kind))
        return nullptr;
    NameDirTable(*table);
    return table;
}

void WatchDrive(const DriveWatcher& watcher) { Watcher = watcher; }

void ForgetDirs()
{
    Cache.clear();
    Recent.clear();
    CachedNames = 0;
    LastDir.Valid = false;
    if (Watcher.Changed != nullptr)
        Watcher.Changed();
}

DirPlace ResolveDir(StrView path, Reach reach)
{
    DirPlace place;
    uint8_t at = 0;
    bool programDrive = false;
    if (path.Len >= 2 && path.Text[1] == ':') {
        char letter = static_cast<char>(path.Text[0] & ~0x20);
        programDrive = letter == ProgramDrive;
        if (programDrive && reach != Reach::Programs) {
            place.Status = AccessDenied;  // read-only, and only for programs
            return place;
        }
        if (letter != 'C' && !programDrive) {
            place.Status = InvalidDrive;
            return place;
        }
        at = 2;
    }
    bool fromRoot = at < path.Len && IsSeparator(path.Text[at]);
    if (fromRoot)
        ++at;
    // Components up to the last separator are directories to enter.
    uint8_t lastSep = at;
    for (uint8_t i = at; i < path.Len; ++i)
        if (IsSeparator(path.Text[i]))
            lastSep = i + 1;
    const Spot* spot = &LastDir.Place;
    Spot walked, up;
    if (!LastDir.Valid || LastDir.Typed.size() != lastSep
        || memcmp(LastDir.Typed.data(), path.Text, lastSep) != 0) {
        // The program drive's current directory is its root.
        walked = fromRoot || programDrive ? RootOf(programDrive) : Cwd;
        bool cacheable = true;
        place.Status = Walk(path, at, lastSep, walked, cacheable);
        if (place.Status != 0)
            return place;
        spot = &walked;
        // Walking may have read tables anew, which ends the last one; this one begins here.
        if (cacheable) {
            LastDir.Valid = true;
            LastDir.Typed.assign(path.Text, lastSep);
            LastDir.Place = walked;
        }
    }
    place.Last.assign(path.Text + lastSep, path.Len - lastSep);
    if (place.Last == "." || place.Last == "..") {
        if (place.Last == "..") {
            up = *spot;
            up.Leave();
            spot = &up;
        }
        place.Last.clear();
    }
    place.HostDir = spot->HostPath();
    place.AtRoot = spot->AtRoot();
    return place;
}

FilePlace ResolveFile(StrView path, Reach reach)
{
    FilePlace file;
    DirPlace place = ResolveDir(path, reach);
    file.Status = place.Status;
    DirTablePtr table;
    if (file.Status == 0 && !(table = TableOf(place.HostDir, false)))
        file.Status = PathNotFound;
    if (file.Status != 0)
        return file;
    DosName name;
    StrView last{place.Last.data(), static_cast<uint8_t>(place.Last.size())};
    if (place.Last.empty() || !ParseDosName(last, name)) {
        file.Status = PathNotFound;
        return file;
    }
    long k = LookUp(place.HostDir, table, name.Text);
    // The path grows in place from the directory's: one string per file.
    file.HostPath = std::move(place.HostDir);
    if (file.HostPath == "/")
        file.HostPath.clear();
    file.HostPath += HostSeparator;
    if (k >= 0) {
        file.Exists = true;
        file.Kind = table->Kind[k];
        file.Renamed = table->Host[k] != name.Text;
        file.HostPath += table->Host[k];
    } else {
        file.HostPath += name.Text;  // DOS keeps new names in upper case
    }
    return file;
}

uint16_t FindExisting(StrView path, FilePlace& file, Reach reach)
{
    file = ResolveFile(path, reach);
    if (file.Status != 0)
        return file.Status;
    return file.Exists ? 0 : FileNotFound;
}

std::string DosPathOf(const std::string& hostPath, Reach reach)
{
    bool offDrive = hostPath.compare(0, Root.size(), Root) != 0
                    || (hostPath.size() > Root.size() && hostPath[Root.size()] != HostSeparator && !Root.empty());
    if (offDrive && reach != Reach::Programs)
        return std::string();
    std::string dos = offDrive ? std::string(1, ProgramDrive) + ':' : "C:";
    Spot spot = RootOf(offDrive);
    size_t at = spot.Base;
    while (at < hostPath.size()) {
        size_t end = hostPath.find(HostSeparator, at + 1);
        if (end == std::string::npos)
            end = hostPath.size();
        std::string part = hostPath.substr(at + 1, end - at - 1);
        at = end;
        if (part.empty())
            continue;
        DirTablePtr table = TableOf(spot.HostPath(), false);
        long k = table ? FindHost(*table, part) : -1;
        if (k < 0)
            return std::string();
        dos += '\\';
        dos += table->Dos[k].Text;
        spot.Enter(part);
    }
    return spot.AtRoot() ? dos + '\\' : dos;
}

void DosGetCurrentDir(ShortStr<DosDirMax>& dir)
{
    CheckBreak();
    // Start-up refuses a working directory longer than DOS can hold.
    std::string dos = DosPathOf(Cwd.HostPath());
    Assign(dir, dos.empty() ? "C:\\" : dos.c_str());
}
