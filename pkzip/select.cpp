#include "select.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>

#include "dos.h"
#include "driveview.h"
#include "hostcalls.h"
#include "stop.h"

namespace {


bool IsSeparator(char c) { return c == '\\' || c == '/'; }


// The part of path below dir ("" when path is dir), or false when it is not below.
bool Below(const std::string& path, const std::string& dir, std::string& rest)
{
    if (dir.size() == 1 && dir[0] == HostSeparator) {
        rest = path.substr(1);
        return true;
    }
    if (path.compare(0, dir.size(), dir) != 0 || path.size() <= dir.size() || path[dir.size()] != HostSeparator)
        return false;
    rest = path.substr(dir.size() + 1);
    return true;
}

std::string DirOf(const std::string& hostPath)
{
    size_t slash = hostPath.rfind(HostSeparator);
    return slash == 0 ? std::string(1, HostSeparator) : hostPath.substr(0, slash);
}

// The host path of a directory as DOS names ("DIR/SUB"), relative to the root.
std::string DosRelative(const std::string& hostPath)
{
    std::string dos = DrivePathOf(hostPath);  // "C:\DIR\SUB", "C:\" for the root
    std::string rel = dos.size() > 3 ? dos.substr(3) : std::string();
    for (char& c : rel)
        if (c == '\\')
            c = '/';
    return rel;
}

// A letter as DOS and Windows compare names: a to z in upper case.
char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Folded(std::string name)
{
    for (char& c : name)
        c = Folded(c);
    return name;
}

// A character of a name matched against one of a path: "\" is "/", letters in either case.
bool SameChar(char want, char got)
{
    auto fold = [](char c) { return c == '\\' ? '/' : c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return fold(want) == fold(got);
}

// Whether text matches the wildcards of name: on a mismatch the last "*" takes one
// more character.
bool Matches(const std::string& name, size_t nameLen, const std::string& text)
{
    size_t n = 0, t = 0, star = std::string::npos, resume = 0;
    while (t < text.size()) {
        if (n < nameLen && name[n] == '*') {
            star = n++;
            resume = t;
        } else if (n < nameLen && (name[n] == '?' || SameChar(name[n], text[t]))) {
            ++n;
            ++t;
        } else if (star != std::string::npos) {
            n = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (n < nameLen && name[n] == '*')
        ++n;
    return n == nameLen;
}

// Whether text matches the wildcards of name, and a trailing ".*" also a last part
// without an extension, as DOS takes "*.*".
bool MatchesAsDos(const std::string& name, const std::string& text, const std::string& last)
{
    bool anyExtension = name.size() >= 2 && name.compare(name.size() - 2, 2, ".*") == 0;
    return Matches(name, name.size(), text)
           || (anyExtension && last.find('.') == std::string::npos && Matches(name, name.size() - 2, text));
}

// The longest DOS name and the search below it ("NAME.EXT\*.*"): a directory whose DOS
// path leaves less room may hold names that the drive view cannot reach.
constexpr size_t DosRoomBelow = 12 + 1 + 3;

struct Selector {
    const Options& Opts;
    uint32_t Today;
    FileKey Skip;
    NameBase Base;
    Selection Result;
    // The files selected by their stored names, as given and as folded (indices into
    // Result.Files).
    std::unordered_map<std::string, size_t> Names, FoldedNames;
    // The files selected by their keys: another name of one (a hard link) is an entry
    // of its own, as zip stores it, so that a restore brings back every name.
    std::multimap<FileKey, size_t> Seen;
    // The working directory's entries whose names hold "\\" or ":", read once many DOS
    // names have been looked up there (KEEPUP.DAT's lines): a look-up each costs more.
    size_t DosFormLookups = 0;
    bool DosFormRead = false;
    std::set<std::string> DosFormEntries = {};

    // Whether a name could be an entry of the working directory as it is written: false
    // only for a DOS form ("C:\\A.TXT", no "/") that the directory is known not to hold.
    bool MayBeHostEntry(const std::string& name)
    {
        if (name.find('/') != std::string::npos || name.find_first_of("\\:") == std::string::npos
            || ++DosFormLookups <= 256)
            return true;
        if (!DosFormRead) {
            DosFormRead = true;
            std::vector<std::string> names;
            ListNames(".", names);
            for (std::string& n : names)
                if (n.find_first_of("\\:") != std::string::npos)
                    DosFormEntries.insert(std::move(n));
        }
        return DosFormEntries.count(name) > 0;
    }

    bool InBounds(uint32_t stamp) const
    {
        unsigned date = stamp >> 16;
        auto word = [&](const DateBound& b) { return b.Today ? Today : b.Word; };
        if (Opts.After.Set && date < word(Opts.After))
            return false;
        if (Opts.Before.Set && date >= word(Opts.Before))
            return false;
        return true;
    }

    // One file found by the name it was given or by a search; stored, when given, is
    // the name it is stored under instead of the one its path gives.
    void Take(const std::string& dosPath, const std::string& hostPath, const struct stat& st,
              const std::string* stored = nullptr)
    {
        FileKey key = KeyOf(hostPath, st);
        if (key == Skip)
            return;  // the archive never holds itself
        std::string below;
        if (!Opts.Excludes.empty() && (Below(hostPath, Base.Cwd, below) || Below(hostPath, Base.Root, below))
            && Excluded(Opts.Excludes, below))
            return;
        SourceFile f;
        f.DosPath = dosPath;
        f.HostPath = hostPath;
        f.Size = static_cast<uint64_t>(st.st_size);
        f.Mtime = st.st_mtime;
        f.Stamp = HostStamp(st.st_mtime);
        f.Mode = st.st_mode;
        if (!InBounds(f.Stamp))
            return;
        f.Stored = stored ? *stored : StoredName(hostPath, Base, Opts.Paths, Opts.DosNames);
        for (auto [at, end] = Seen.equal_range(key); at != end; ++at)
            if (Result.Files[at->second].Stored == f.Stored)
                return;  // named twice: once is enough
        auto same = Names.find(f.Stored);
        if (same != Names.end()) {
            Result.Clashes.push_back(Result.Files[same->second].DosPath + " and " + dosPath
                                     + " would both be stored as " + f.Stored);
            return;
        }
        auto alike = FoldedNames.emplace(Folded(f.Stored), Result.Files.size());
        if (!alike.second) {
            const SourceFile& first = Result.Files[alike.first->second];
            Result.Warnings.push_back(first.DosPath + " and " + dosPath + " are stored as " + first.Stored + " and "
                                      + f.Stored + ", which DOS and Windows take for one name");
        }
        Names.emplace(f.Stored, Result.Files.size());
        Seen.emplace(key, Result.Files.size());
        Result.Files.push_back(std::move(f));
    }

    // A named entry that is no plain file is a warning (a directory, but for -r) or a
    // problem.
    bool PlainFile(const std::string& name, const struct stat& st)
    {
        if (S_ISDIR(st.st_mode)) {
            if (!Opts.Recurse)
                Result.Warnings.push_back(name + " is a directory: give -r for its files");
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            Result.Problems.push_back(name + ": not a regular file");
            return false;
        }
        return true;
    }

    void Named(const std::string& pattern)
    {
        struct stat st;
        FilePlace file;
        uint16_t status = StatDriveFile(pattern, file, st);
        if (status != 0) {
            Result.Problems.push_back(pattern + ": " + (status == FileNotFound ? "file not found" : "path not found"));
            return;
        }
        if (PlainFile(pattern, st))
            Take(pattern, file.HostPath, st);
        else if (S_ISDIR(st.st_mode) && Opts.Recurse)
            Searched(pattern + "\\", "*.*", file.HostPath);
    }

    // A directory named with -r: its files and those below it, as zip -r takes them,
    // searched as "DIR\*.*" is on the drive, by host names off it. Its own name is part
    // of the recursed path (-p), but for the working directory itself ("." or a path that
    // comes back to it), whose files are stored below it, as zip -r . stores them.
    void HostDirectory(const std::string& name)
    {
        std::string real, here;
        if (!RealPath(name, real)) {
            Result.Problems.push_back(name + ": " + strerror(errno));
            return;
        }
        std::string dos = DrivePathOf(real);
        Base.Absolute = name[0] == '/';
        bool cwd = RealPath(".", here) && here == real;
        Base.PatternDir = cwd ? real : DirOf(real);
        if (dos.empty()) {
            HostTree(name, real);
        } else {
            Typed from{name, real};
            Searched(dos.back() == '\\' ? dos : dos + "\\", "*.*", real, &from);
        }
    }

    // A directory off the drive, or one too deep for the drive view to name what it
    // holds, level by level as a search goes, each directory's files in name order
    // before the directories below it: hidden entries (dot-names) only with -wH,
    // directories of other file systems only with -wS, links, devices and pipes never.
    // A file is named by its path as typed below the name given, and with -P stored so
    // unless byDrive: then under the name its host path gives below the current
    // directory or the root, as a file a search found. With pattern only the files whose
    // host names match it as DOS matches. A directory that cannot be read or searched is
    // a problem.
    bool HostTree(const std::string& name, const std::string& real, const std::string* pattern = nullptr,
                  bool byDrive = false)
    {
        struct Level {
            std::string Typed, Real;
            dev_t Dev;
        };
        struct stat top;
        std::deque<Level> dirs{{name, real, EntryStat(real, top, true) ? top.st_dev : 0}};
        bool any = false;
        while (!dirs.empty() && !StopRequested()) {  // the caller reports a stop
            Level at = std::move(dirs.front());
            dirs.pop_front();
            std::vector<std::string> names;
            if (!ListNames(at.Real, names)) {
                Result.Problems.push_back(at.Typed + ": " + strerror(errno));
                continue;
            }
            if (!Opts.Hidden)
                names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; }),
                            names.end());
            std::sort(names.begin(), names.end());
            std::string typed = at.Typed.back() == '/' ? at.Typed : at.Typed + "/";
            for (const std::string& n : names) {
                std::string host = HostChild(at.Real, n);
                struct stat st;
                if (!EntryStat(host, st, false)) {
                    if (errno == ENOENT)
                        continue;  // gone since it was read
                    Result.Problems.push_back(at.Typed + ": " + strerror(errno));  // not searchable
                    break;
                }
                if (S_ISDIR(st.st_mode)) {
                    if (Opts.System || st.st_dev == at.Dev)
                        dirs.push_back(Level{typed + n, host, st.st_dev});
                    continue;
                }
                if (!S_ISREG(st.st_mode) || (pattern && !MatchesAsDos(*pattern, n, n)))
                    continue;
                any = true;
                std::string path = HostStoredName(typed + n, PathMode::Given);
                if (!Opts.Excludes.empty() && Excluded(Opts.Excludes, path))
                    continue;
                if (byDrive) {
                    std::string stored = StoredName(host, Base, Opts.Paths, false);  // no DOS names down here
                    Take(host, host, st, &stored);
                    continue;
                }
                std::string stored = Opts.Paths == PathMode::Given ? path : StoredName(host, Base, Opts.Paths, false);
                Take(typed + n, host, st, &stored);
            }
        }
        if (!any && !byDrive)
            Result.Warnings.push_back("no files below " + name);
        return any;
    }

    // A name that reaches an existing host entry as it is written, relative to the
    // working directory or absolute (links not followed), is that entry: the names a
    // shell or find hands over, blanks and any bytes in them.
    bool HostNamed(const std::string& name)
    {
        struct stat st;
        if (!MayBeHostEntry(name) || !EntryStat(name, st, false))
            return false;
        if (!PlainFile(name, st)) {
            if (S_ISDIR(st.st_mode) && Opts.Recurse)
                HostDirectory(name);
            return true;
        }
        std::string stored = HostStoredName(HostSpelling(name), Opts.Paths);
        if (Opts.DosNames) {
            // The DOS names of a file on the drive, counted as its DOS path would be.
            size_t slash = name.rfind('/');
            std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
            std::string real;
            if (RealPath(dir, real)) {
                std::string host = HostChild(real, name.substr(slash + 1));
                Base.Absolute = name[0] == '/';
                Base.PatternDir = real;
                if (!DrivePathOf(host).empty())
                    stored = StoredName(host, Base, Opts.Paths, true);
            }
        }
        Take(name, name, st, &stored);
        return true;
    }

    // The file of an entry: its stored name as a host path below the working
    // directory, else as a DOS path (a name stored with -8). One whose name leaves the
    // working directory is left alone.
    void OfEntry(const std::string& name)
    {
        if (name.empty() || name[0] == '/' || ("/" + name + "/").find("/../") != std::string::npos)
            return;
        struct stat st;
        if (EntryStat(name, st, false)) {
            if (S_ISREG(st.st_mode))
                Take(name, name, st, &name);
            return;
        }
        std::string dos = name;
        std::replace(dos.begin(), dos.end(), '/', '\\');
        FilePlace file;
        if (StatDriveFile(dos, file, st) == 0 && S_ISREG(st.st_mode))
            Take(dos, file.HostPath, st, &name);
    }

    // A directory named by its host path, as typed and as found: with -P the files
    // searched below it are stored under the path as typed, as any host path is.
    struct Typed {
        std::string Name, Real;
    };

    // Every file matching the pattern in the directory (host path hostDir), and with -r
    // in every subdirectory below it, level by level. With -r a directory too deep for
    // the drive view to name all it holds is walked by its host names (HostTree); one
    // that a search cannot read is a problem.
    void Searched(const std::string& dosDir, const std::string& pattern, const std::string& hostDir,
                  const Typed* from = nullptr)
    {
        uint8_t attr = AttrDirectory | (Opts.Hidden ? AttrHidden : 0) | (Opts.System ? AttrSystem : 0);
        struct Dir {
            std::string Dos, Host;  // Host only where the drive view cannot go below it
        };
        auto deep = [&](const std::string& dos) { return Opts.Recurse && dos.size() + DosRoomBelow > DrivePathMax; };
        std::deque<Dir> dirs{{dosDir, deep(dosDir) ? hostDir : std::string()}};
        bool any = false;
        while (!dirs.empty() && !StopRequested()) {  // the caller reports a stop
            Dir dir = std::move(dirs.front());
            dirs.pop_front();
            if (!dir.Host.empty()) {
                std::string typed;
                bool asTyped = from && TypedPath(*from, dir.Host, typed);
                any = HostTree(asTyped ? typed : dir.Host, dir.Host, &pattern, !asTyped) || any;
                continue;
            }
            std::vector<std::string> names, subdirs;
            DirEntry e;
            std::string p = dir.Dos + pattern;
            uint16_t st = NoMoreFiles;
            if (p.size() <= DrivePathMax)
                for (st = FindFirstOnDrive(p, attr, e); st == DosOk; st = DosFindNext(e))
                    if (!(e.Attr & AttrDirectory))
                        names.emplace_back(e.Name.Text, e.Name.Len);
            if (Opts.Recurse && st != AccessDenied) {
                std::string all = dir.Dos + "*.*";
                for (st = FindFirstOnDrive(all, attr, e); st == DosOk; st = DosFindNext(e)) {
                    std::string name(e.Name.Text, e.Name.Len);
                    if ((e.Attr & AttrDirectory) && name != "." && name != "..")
                        subdirs.push_back(name);
                }
            }
            if (st != NoMoreFiles && st != FileNotFound) {
                Result.Problems.push_back(dir.Dos + ": " + (st == AccessDenied ? "access denied" : "cannot be read"));
                continue;
            }
            for (const std::string& n : names) {
                std::string dosPath = dir.Dos + n;
                struct stat st;
                FilePlace file;
                uint16_t status = StatDriveFile(dosPath, file, st);
                if (status == AccessDenied)
                    Result.Problems.push_back(dosPath + ": access denied");
                if (status != 0 || !S_ISREG(st.st_mode))
                    continue;  // gone since the search, or no plain file
                any = true;
                Take(dosPath, file.HostPath, st, from ? TypedStored(*from, file.HostPath) : nullptr);
            }
            for (const std::string& n : subdirs) {
                std::string sub = dir.Dos + n + "\\";
                dirs.push_back(Dir{sub, deep(sub) ? FindDriveFile(dir.Dos + n).HostPath : std::string()});
            }
        }
        if (!any)
            Result.Warnings.push_back("no files match " + dosDir + pattern);
    }

    // With -P (and host names), the path as typed of a host entry at or below a
    // directory named by its host path: that name and the rest below it.
    bool TypedPath(const Typed& from, const std::string& host, std::string& typed) const
    {
        std::string below;
        if (Opts.Paths != PathMode::Given || Opts.DosNames)
            return false;
        if (host == from.Real)
            typed = from.Name;
        else if (Below(host, from.Real, below))
            typed = (from.Name.back() == '/' ? from.Name : from.Name + "/") + below;
        else
            return false;
        return true;
    }

    // The name a file searched below such a directory is stored under, where -P stores
    // it as typed; else none (Take's own).
    std::string TypedName = {};
    const std::string* TypedStored(const Typed& from, const std::string& host)
    {
        if (!TypedPath(from, host, TypedName))
            return nullptr;
        TypedName = HostStoredName(TypedName, PathMode::Given);
        return &TypedName;
    }

    void Resolve(const std::string& pattern)
    {
        if (HostNamed(pattern))
            return;
        if (pattern.size() > DrivePathMax) {
            Result.Problems.push_back(pattern + ": name too long");
            return;
        }
        size_t cut = pattern.find_last_of("\\/:");
        std::string dir = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
        std::string name = pattern.substr(dir.size());
        size_t at = pattern.size() >= 2 && pattern[1] == ':' ? 2 : 0;
        Base.Absolute = at < pattern.size() && IsSeparator(pattern[at]);
        DirPlace place = FindDriveDir(pattern);
        if (place.Status != 0) {
            Result.Problems.push_back(pattern + ": path not found");
            return;
        }
        Base.PatternDir = place.HostDir;
        if (name.find_first_of("*?") != std::string::npos)
            Searched(dir, name, place.HostDir);
        else
            Named(pattern);
    }
};

} // namespace

std::vector<std::string> ListLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string name = line;
        size_t semi = name.find(';');
        if (semi != std::string::npos)
            name.resize(semi);
        size_t first = name.find_first_not_of(" \t\r\x1a");
        size_t last = name.find_last_not_of(" \t\r\x1a");
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        // A line that a comment or blanks make another name is looked up whole first:
        // a host name keeps them (a line as it stands is looked up when it is resolved).
        struct stat st;
        if (name != line && !line.empty() && EntryStat(line, st, false))
            lines.push_back(std::move(line));
        else if (!name.empty())
            lines.push_back(std::move(name));
    }
    return lines;
}

bool Excluded(const std::vector<std::string>& excludes, const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const std::string& name : excludes)
        if (MatchesAsDos(name, name.find_first_of("\\/") == std::string::npos ? last : path, last))
            return true;
    return false;
}

std::string StoredName(const std::string& hostPath, const NameBase& base, PathMode mode, bool dosNames)
{
    std::string from;
    switch (mode) {
    case PathMode::None: from = DirOf(hostPath); break;
    case PathMode::Recursed: from = base.PatternDir; break;
    case PathMode::Given: from = base.Absolute ? base.Root : base.Cwd; break;
    }
    std::string rest;
    if (!Below(hostPath, from, rest) && !Below(hostPath, base.Root, rest))
        rest = hostPath.substr(hostPath.rfind(HostSeparator) + 1);
    if constexpr (HostSeparator != '/')
        std::replace(rest.begin(), rest.end(), HostSeparator, '/');  // as ZIP stores names
    if (!dosNames)
        return rest;
    // The same part in DOS names: the DOS path of the file below the DOS path of where
    // it counts from.
    std::string file = DosRelative(hostPath);
    size_t levels = 0;
    for (char c : rest)
        levels += c == '/';
    size_t cut = file.size();
    for (size_t i = 0; i <= levels && cut != std::string::npos; ++i)
        cut = cut == 0 ? std::string::npos : file.rfind('/', cut - 1);
    return cut == std::string::npos ? file : file.substr(cut + 1);
}

std::string HostStoredName(const std::string& typed, PathMode mode)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= typed.size()) {
        size_t end = std::min(typed.find('/', at), typed.size());
        std::string part = typed.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part != "..")
            parts.push_back(part);
        else if (!parts.empty())
            parts.pop_back();
    }
    if (parts.empty())
        return std::string();
    if (mode != PathMode::Given)
        return parts.back();
    std::string name = parts.front();
    for (size_t i = 1; i < parts.size(); ++i)
        name += "/" + parts[i];
    return name;
}

bool MatchesEntry(const std::string& pattern, const std::string& entry)
{
    std::string want = pattern;
    std::replace(want.begin(), want.end(), '\\', '/');
    auto same = [](char a, char b) { return Folded(a) == Folded(b); };
    if (want.find_first_of("*?") == std::string::npos) {
        auto equal = [&](const std::string& a) {
            return a.size() == want.size() && std::equal(a.begin(), a.end(), want.begin(), same);
        };
        return equal(entry) || (want.find('/') == std::string::npos && equal(entry.substr(entry.rfind('/') + 1)));
    }
    // "*" any run of characters, "/" included, "?" any one; the last star is moved on
    // when the rest does not match.
    auto wild = [&](const std::string& p) {
        size_t i = 0, k = 0, star = std::string::npos, from = 0;
        while (k < entry.size()) {
            if (i < p.size() && (p[i] == '?' || (p[i] != '*' && same(p[i], entry[k])))) {
                ++i;
                ++k;
            } else if (i < p.size() && p[i] == '*') {
                star = i++;
                from = k;
            } else if (star != std::string::npos) {
                i = star + 1;
                k = ++from;
            } else {
                return false;
            }
        }
        while (i < p.size() && p[i] == '*')
            ++i;
        return i == p.size();
    };
    if (wild(want))
        return true;
    // As on DOS, "NAME.*" also matches a name without an extension ("*.*" every name).
    size_t base = entry.rfind('/') + 1;
    return want.size() >= 2 && want.compare(want.size() - 2, 2, ".*") == 0
           && entry.find('.', base) == std::string::npos && wild(want.substr(0, want.size() - 2));
}

Selection SelectEntries(const std::vector<std::string>& names, const Options& opts, uint32_t todayWord,
                        FileKey skip)
{
    Selector s{opts, todayWord, skip, {}, {}, {}, {}, {}};
    for (size_t i = 0; i < names.size() && !StopRequested(); ++i)
        s.OfEntry(names[i]);
    return std::move(s.Result);  // a member is copied otherwise
}

Selection SelectFiles(const std::vector<std::string>& patterns, const Options& opts, uint32_t todayWord,
                      FileKey skip)
{
    Selector s{opts, todayWord, skip, {}, {}, {}, {}, {}};
    s.Base.Root = FindDriveDir("\\*").HostDir;
    s.Base.Cwd = FindDriveDir("*").HostDir;
    s.Names.reserve(patterns.size());  // a list's lines name a file each
    s.FoldedNames.reserve(patterns.size());
    for (size_t i = 0; i < patterns.size() && !StopRequested(); ++i)
        s.Resolve(patterns[i]);
    return std::move(s.Result);  // a member is copied otherwise
}
