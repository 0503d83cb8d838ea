#include "drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

#include <string.h>

#include "dos.h"
#include "hostio.h"

namespace {

std::string Root;                  // "" for "/", else without a trailing "/"
std::vector<std::string> CwdParts; // host names from the root down to the working directory

// Directory tables by host path. Path resolution reads every directory on the way, so
// without the cache a walk would read a large parent once per subdirectory.
constexpr size_t CacheLimit = 256;
std::unordered_map<std::string, DirTablePtr> Cache;

constexpr uint16_t PathNotFound = 3, InvalidDrive = 15;

std::string HostPathOf(const std::vector<std::string>& parts)
{
    std::string path = Root;
    for (const std::string& p : parts)
        path += '/' + p;
    return path.empty() ? "/" : path;
}

DirTablePtr TableOf(const std::string& hostDir, bool fresh)
{
    if (!fresh) {
        auto hit = Cache.find(hostDir);
        if (hit != Cache.end())
            return hit->second;
    }
    int fd = Retry([&] { return open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (fd < 0)
        return nullptr;
    DirTablePtr table = ReadDirTable(hostDir, fd);
    close(fd);
    return table;
}

bool IsDir(const std::string& hostDir, const DirTable& t, long i)
{
    if (t.Type[i] != DT_UNKNOWN)
        return t.Type[i] == DT_DIR;
    struct stat st;
    std::string path = hostDir == "/" ? "/" + t.Host[i] : hostDir + '/' + t.Host[i];
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

} // namespace

long FindDos(const DirTable& t, const char* dosName)
{
    auto at = std::lower_bound(t.ByDos.begin(), t.ByDos.end(), dosName,
        [&](uint32_t i, const char* name) { return strcmp(t.Dos[i].Text, name) < 0; });
    return at != t.ByDos.end() && strcmp(t.Dos[*at].Text, dosName) == 0 ? static_cast<long>(*at) : -1L;
}

long FindHost(const DirTable& t, const std::string& hostName)
{
    auto at = std::lower_bound(t.Host.begin(), t.Host.end(), hostName);
    return at != t.Host.end() && *at == hostName ? at - t.Host.begin() : -1;
}

void MapDrive(const std::string& root, const std::string& cwd)
{
    Root = root == "/" ? "" : root;
    CwdParts.clear();
    for (size_t at = Root.size(); at < cwd.size();) {
        size_t end = cwd.find('/', at + 1);
        if (end == std::string::npos)
            end = cwd.size();
        if (end > at + 1)
            CwdParts.push_back(cwd.substr(at + 1, end - at - 1));
        at = end;
    }
    ForgetDirs();
}

DirTablePtr ReadDirTable(const std::string& hostDir, int fd)
{
    auto table = std::make_shared<DirTable>();
    // getdents64 straight into one buffer: a stream of its own (fdopendir on a dup)
    // would cost four more system calls per directory.
    alignas(8) static char buffer[32768];
    std::vector<std::pair<std::string, uint8_t>> entries;
    for (;;) {
        ssize_t n = getdents64(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            CheckBreak();
            continue;
        }
        if (n < 0 && (errno == EBADF || errno == ENOTDIR))
            return nullptr;  // no directory open there
        if (n <= 0)
            break;  // the end, or a read error part way: what came stays
        for (ssize_t at = 0; at < n;) {
            const dirent64* d = reinterpret_cast<const dirent64*>(buffer + at);
            at += d->d_reclen;
            if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0)
                continue;
            entries.emplace_back(d->d_name, d->d_type);
        }
    }
    std::sort(entries.begin(), entries.end());
    table->Host.reserve(entries.size());
    table->Type.reserve(entries.size());
    for (auto& e : entries) {
        table->Host.push_back(std::move(e.first));
        table->Type.push_back(e.second);
    }
    table->Dos = AssignDosNames(table->Host);
    table->ByDos.resize(table->Host.size());
    for (uint32_t i = 0; i < table->ByDos.size(); ++i)
        table->ByDos[i] = i;
    const DirTable& t = *table;
    std::sort(table->ByDos.begin(), table->ByDos.end(),
              [&](uint32_t a, uint32_t b) { return strcmp(t.Dos[a].Text, t.Dos[b].Text) < 0; });
    if (Cache.size() >= CacheLimit)
        Cache.clear();
    Cache[hostDir] = table;
    return table;
}

void ForgetDirs() { Cache.clear(); }

DirPlace ResolveDir(StrView path)
{
    DirPlace place;
    uint8_t at = 0;
    if (path.Len >= 2 && path.Text[1] == ':') {
        if ((path.Text[0] | 0x20) != 'c') {
            place.Status = InvalidDrive;
            return place;
        }
        at = 2;
    }
    std::vector<std::string> parts;
    if (at < path.Len && IsSeparator(path.Text[at]))
        ++at;
    else
        parts = CwdParts;
    // Components up to the last separator are directories to enter.
    uint8_t lastSep = at;
    for (uint8_t i = at; i < path.Len; ++i)
        if (IsSeparator(path.Text[i]))
            lastSep = i + 1;
    std::string dir = HostPathOf(parts);
    DirTablePtr table;
    for (uint8_t i = at; i < lastSep;) {
        uint8_t end = i;
        while (end < lastSep && !IsSeparator(path.Text[end]))
            ++end;
        StrView part{path.Text + i, static_cast<uint8_t>(end - i)};
        i = end + 1;
        if (part.Len == 0 || Equal(part, View(".")))
            continue;
        if (Equal(part, View(".."))) {
            if (!parts.empty())
                parts.pop_back();
            dir = HostPathOf(parts);
            table = nullptr;
            continue;
        }
        DosName name;
        if (!table)
            table = TableOf(dir, false);
        long k = -1;
        if (table && ParseDosName(part, name))
            k = LookUp(dir, table, name.Text);
        if (k < 0 || !IsDir(dir, *table, k)) {
            place.Status = PathNotFound;
            return place;
        }
        parts.push_back(table->Host[k]);
        dir = HostPathOf(parts);
        table = nullptr;
    }
    place.Last.assign(path.Text + lastSep, path.Len - lastSep);
    if (place.Last == "." || place.Last == "..") {
        if (place.Last == ".." && !parts.empty())
            parts.pop_back();
        dir = HostPathOf(parts);
        place.Last.clear();
    }
    place.HostDir = dir;
    place.AtRoot = parts.empty();
    return place;
}

FilePlace ResolveFile(StrView path)
{
    FilePlace file;
    DirPlace place = ResolveDir(path);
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
    std::string dir = place.HostDir == "/" ? "" : place.HostDir;
    if (k >= 0) {
        file.Exists = true;
        file.Type = table->Type[k];
        file.HostPath = dir + '/' + table->Host[k];
    } else {
        file.HostPath = dir + '/' + name.Text;  // DOS keeps new names in upper case
    }
    return file;
}

std::string DosPathOf(const std::string& hostPath)
{
    if (hostPath.compare(0, Root.size(), Root) != 0
        || (hostPath.size() > Root.size() && hostPath[Root.size()] != '/' && !Root.empty()))
        return std::string();
    std::string dos = "C:";
    std::vector<std::string> parts;
    size_t at = Root.size();
    while (at < hostPath.size()) {
        size_t end = hostPath.find('/', at + 1);
        if (end == std::string::npos)
            end = hostPath.size();
        std::string part = hostPath.substr(at + 1, end - at - 1);
        at = end;
        if (part.empty())
            continue;
        DirTablePtr table = TableOf(HostPathOf(parts), false);
        long k = table ? FindHost(*table, part) : -1;
        if (k < 0)
            return std::string();
        dos += '\\';
        dos += table->Dos[k].Text;
        parts.push_back(part);
    }
    return parts.empty() ? "C:\\" : dos;
}

void DosGetCurrentDir(uint8_t drive, ShortStr<67>& dir)
{
    CheckBreak();
    if (drive != 0 && drive != 3) {
        char letter[] = {static_cast<char>('A' + (drive - 1) % 26), ':', '\\', 0};
        Assign(dir, letter);
        return;
    }
    // A path longer than DOS can hold cannot arise there; here it is cut like any text.
    std::string dos = DosPathOf(HostPathOf(CwdParts));
    Assign(dir, dos.empty() ? "C:\\" : dos.c_str());
}
