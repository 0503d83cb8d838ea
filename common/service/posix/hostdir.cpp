// Host directories, paths and the environment for the host layer, over POSIX.
#include "hostdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "hostio.h"

// Wraps POSIX directory, path and environment calls, handing back DOS statuses, sorted name lists,
// entry kinds or a plain false. OpenHostDir makes a HostDir that holds a descriptor, ReadHostDir
// reads on from where that descriptor stands, and CloseHostDir must end it. Opening and statting
// do not follow a link in the last path component, while RealHostDir and HostWorkingDir resolve
// links.
extern const char HostSeparator = '/';
extern const char HostPathListSeparator = ':';

int OpenDir(const std::string& hostDir)
{
    // O_NOFOLLOW guards the last component only; links higher up the path are still followed.
    return open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

uint16_t OpenHostDir(const std::string& hostDir, HostDir*& dir)
{
    int fd = Retry([&] { return OpenDir(hostDir); });
    if (fd < 0)
        return StatusOf(errno);
    dir = new HostDir(fd);
    return 0;
}

void CloseHostDir(HostDir* dir)
{
    close(dir->Fd);
    delete dir;
}

namespace {

// Some filesystems report no type at all, so Unknown stays apart from Other, which takes links,
// devices and pipes.
HostKind KindOfType(uint8_t type)
{
    return type == DT_UNKNOWN ? HostKind::Unknown
           : type == DT_DIR   ? HostKind::Directory
           : type == DT_REG   ? HostKind::File
                              : HostKind::Other;
}

} // namespace

bool ReadHostDir(HostDir& dir, std::vector<std::string>& hostNames, std::vector<HostKind>& kinds)
{
    // getdents64 straight into one buffer: a stream of its own (fdopendir on a dup)
    // would cost four more system calls per directory. The names are gathered in one
    // block and sorted as offsets into it, so that each becomes a string only once.
    alignas(8) static thread_local char buffer[32768];
    std::vector<char> names;
    struct Raw {
        // An offset stays valid when names grows and moves its storage; a pointer would not.
        uint32_t At;
        uint8_t Type;
    };
    std::vector<Raw> entries;
    for (;;) {
        ssize_t n = getdents64(dir.Fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            CheckBreak();
            continue;
        }
        if (n < 0 && (errno == EBADF || errno == ENOTDIR))
            return false;  // no directory open there
        if (n <= 0)
            break;  // the end, or a read error part way: what came stays
        for (ssize_t at = 0; at < n;) {
            const dirent64* d = reinterpret_cast<const dirent64*>(buffer + at);
            // Records vary in length, and stepping on before the test keeps the continue below
            // from meeting the same record again.
            at += d->d_reclen;
            if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0)
                continue;
            // The offset is taken before the name is appended: "A" then "BC" begin at 0 and 2, the
            // next at 5.
            entries.push_back(Raw{static_cast<uint32_t>(names.size()), d->d_type});
            names.insert(names.end(), d->d_name, d->d_name + strlen(d->d_name) + 1);
        }
    }
    // Taken only after the last insert, since growth can move the block.
    const char* base = names.data();
    // Plain byte order, whatever the locale: "B" sorts before "a".
    std::sort(entries.begin(), entries.end(),
              [&](const Raw& a, const Raw& b) { return strcmp(base + a.At, base + b.At) < 0; });
    // Both vectors are appended to, not cleared, and filled in step so that an index means the
    // same entry in each.
    hostNames.reserve(entries.size());
    kinds.reserve(entries.size());
    for (const Raw& e : entries) {
        hostNames.emplace_back(base + e.At);
        kinds.push_back(KindOfType(e.Type));
    }
    return true;
}

HostKind HostKindOf(const std::string& hostPath)
{
    struct stat st;
    if (lstat(hostPath.c_str(), &st) != 0)
        return HostKind::Unknown;
    return S_ISDIR(st.st_mode) ? HostKind::Directory : S_ISREG(st.st_mode) ? HostKind::File : HostKind::Other;
}

std::string HostChild(const std::string& dir, const std::string& name)
{
    // Exactly one separator: "/" and "a" give "/a", "/home" and "a" give "/home/a".
    // ExpectedHostName counts on this when it works out the parent's length.
    return dir == "/" ? "/" + name : dir + '/' + name;
}

bool RealHostDir(const std::string& path, std::string& real, std::string& why)
{
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) {
        why = strerror(errno);
        return false;
    }
    real = buffer;
    return true;
}

bool HostWorkingDir(std::string& dir, std::string& why)
{
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) {
        why = strerror(errno);
        return false;
    }
    return RealHostDir(here, dir, why);
}

std::string OwnProgramDir()
{
    char self[PATH_MAX];
    // readlink writes no terminator, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return std::string();
    self[n] = 0;
    char* slash = strrchr(self, '/');
    if (slash == nullptr)
        return std::string();
    *slash = 0;
    // For a program directly in the root, cutting at the slash leaves nothing, hence "/".
    return slash == self ? "/" : self;
}

uint16_t StatExisting(StrView path, FilePlace& file, struct stat& st, Reach reach)
{
    if (uint16_t status = FindExisting(path, file, reach))
        return status;
    // The entry can vanish after FindExisting found it, so this failure has its own status.
    return lstat(file.HostPath.c_str(), &st) == 0 ? 0 : StatusOf(errno);
}

uint16_t StatDriveFile(const std::string& path, FilePlace& file, struct stat& st)
{
    StrView view;
    return FitsDrivePath(path, view) ? StatExisting(view, file, st) : static_cast<uint16_t>(PathNotFound);
}

bool HostEnv(const char* name, std::string& value)
{
    const char* text = getenv(name);
    if (text == nullptr)
        return false;
    value = text;
    return true;
}
