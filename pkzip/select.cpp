#include "select.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <set>
#include <unordered_map>

#include "dos.h"
#include "driveview.h"
#include "stop.h"

namespace {


bool IsSeparator(char c) { return c == '\\' || c == '/'; }


// The part of path below dir ("" when path is dir), or false when it is not below.
bool Below(const std::string& path, const std::string& dir, std::string& rest)
{
    if (dir == "/") {
        rest = path.substr(1);
        return true;
    }
    if (path.compare(0, dir.size(), dir) != 0 || path.size() <= dir.size() || path[dir.size()] != '/')
        return false;
    rest = path.substr(dir.size() + 1);
    return true;
}

std::string DirOf(const std::string& hostPath)
{
    size_t slash = hostPath.rfind('/');
    return slash == 0 ? "/" : hostPath.substr(0, slash);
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

// A stored name as DOS and Windows compare names: the letters a to z in upper case.
std::string Folded(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

struct Selector {
    const Options& Opts;
    uint32_t Today;
    dev_t SkipDev;
    ino_t SkipIno;
    NameBase Base;
    Selection Result;
    // The files selected by their stored names, as given and as folded (indices into
    // Result.Files).
    std::unordered_map<std::string, size_t> Names, FoldedNames;
    std::set<std::pair<dev_t, ino_t>> Seen;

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

    // One file found by the name it was given or by a search.
    void Take(const std::string& dosPath, const std::string& hostPath, const struct stat& st)
    {
        if (st.st_dev == SkipDev && st.st_ino == SkipIno)
            return;  // the archive never holds itself
        SourceFile f;
        f.DosPath = dosPath;
        f.HostPath = hostPath;
        f.Size = static_cast<uint64_t>(st.st_size);
        f.Mtime = st.st_mtime;
        f.Stamp = HostStamp(st.st_mtime);
        f.Mode = st.st_mode;
        f.Dev = st.st_dev;
        f.Ino = st.st_ino;
        if (!InBounds(f.Stamp))
            return;
        if (!Seen.insert({f.Dev, f.Ino}).second)
            return;  // named twice: once is enough
        // A file that cannot be opened is reported and left out here: once libzip
        // writes, a source that fails ends the whole archive.
        int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            Result.Problems.push_back(dosPath + ": " + strerror(errno));
            return;
        }
        close(fd);
        f.Stored = StoredName(hostPath, Base, Opts.Paths, Opts.DosNames);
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
        Result.Files.push_back(std::move(f));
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
        if (S_ISDIR(st.st_mode)) {
            Result.Warnings.push_back(pattern + " is a directory: give its files (" + pattern + "\\*.* -r)");
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            Result.Problems.push_back(pattern + ": not a regular file");
            return;
        }
        Take(pattern, file.HostPath, st);
    }

    // Every file matching the pattern in the directory, and with -r in every
    // subdirectory below it, level by level.
    void Searched(const std::string& dosDir, const std::string& pattern)
    {
        std::deque<std::string> dirs{dosDir};
        bool any = false;
        while (!dirs.empty() && !StopRequested()) {  // the caller reports a stop
            std::string dir = dirs.front();
            dirs.pop_front();
            std::vector<std::string> names, subdirs;
            DirEntry e;
            std::string p = dir + pattern;
            if (p.size() <= DrivePathMax)
                for (uint16_t st = FindFirstOnDrive(p, AttrDirectory, e); st == DosOk; st = DosFindNext(e))
                    if (!(e.Attr & AttrDirectory))
                        names.emplace_back(e.Name.Text, e.Name.Len);
            if (Opts.Recurse && dir.size() + 3 <= DrivePathMax) {
                std::string all = dir + "*.*";
                for (uint16_t st = FindFirstOnDrive(all, AttrDirectory, e); st == DosOk;
                     st = DosFindNext(e)) {
                    std::string name(e.Name.Text, e.Name.Len);
                    if ((e.Attr & AttrDirectory) && name != "." && name != "..")
                        subdirs.push_back(dir + name + "\\");
                }
            }
            for (const std::string& n : names) {
                std::string dosPath = dir + n;
                struct stat st;
                FilePlace file;
                if (StatDriveFile(dosPath, file, st) != 0 || !S_ISREG(st.st_mode))
                    continue;  // gone since the search, or no plain file
                any = true;
                Take(dosPath, file.HostPath, st);
            }
            dirs.insert(dirs.end(), subdirs.begin(), subdirs.end());
        }
        if (!any)
            Result.Warnings.push_back("no files match " + dosDir + pattern);
    }

    void Resolve(const std::string& pattern)
    {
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
            Searched(dir, name);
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
        size_t semi = line.find(';');
        if (semi != std::string::npos)
            line.resize(semi);
        size_t first = line.find_first_not_of(" \t\r\x1a");
        if (first == std::string::npos)
            continue;
        size_t last = line.find_last_not_of(" \t\r\x1a");
        lines.push_back(line.substr(first, last - first + 1));
    }
    return lines;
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
        rest = hostPath.substr(hostPath.rfind('/') + 1);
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

Selection SelectFiles(const std::vector<std::string>& patterns, const Options& opts, uint32_t todayWord,
                      dev_t skipDev, ino_t skipIno)
{
    Selector s{opts, todayWord, skipDev, skipIno, {}, {}, {}, {}, {}};
    s.Base.Root = FindDriveDir("\\*").HostDir;
    s.Base.Cwd = FindDriveDir("*").HostDir;
    for (size_t i = 0; i < patterns.size() && !StopRequested(); ++i)
        s.Resolve(patterns[i]);
    return s.Result;
}
