// DOS file handles are host descriptors, 0 and 1 the standard streams; a handle from
// DeferredBase up stands for an open not made yet.
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "clock.h"
#include "dos.h"
#include "drive.h"
#include "filerules.h"
#include "files.h"
#include "hostdir.h"
#include "hostio.h"
#include "outblock.h"
#include "search.h"

namespace {

// Whether this process may write to files whose mode bits forbid it (root): only then
// must an open for writing be checked against them; else the host refuses it itself.
bool Override = false;
uid_t User = 0;
std::string ProgramName = "dos";  // the run, in messages on standard error (a copy: argv may not last)

bool OverridesModes() { return Override; }

// A refused create: filerules.h.

// An open for reading and writing of the file a search has just returned is made only
// when the handle is first written. A file that is opened, stamped and closed (as
// REDATER stamps each one) then costs one utimensat by name instead of an open, a
// futimens and a close. It is deferred only where the search's stat shows that the
// open would succeed: a regular file with a write bit, opened by root or by its owner
// with read and write permission (the owner's rights are its mode bits, ACLs or
// not), and no execute bit, since a running program's file cannot be opened for
// writing. What only the open would have failed on instead (a read-only mount, an
// immutable file) fails the set, where a caller that must know looks anyway.
constexpr DosHandle DeferredBase = 0xFF00;
constexpr int DeferredSlots = 8;
struct Deferred {
    bool Used = false;
    int Fd = -1;          // the open made since, or -1
    SearchRef Search;     // the directory, reached through its search while it is open
    std::string HostPath;
};
Deferred Deferrals[DeferredSlots];

Deferred* DeferredOf(DosHandle handle)
{
    if (handle < DeferredBase || handle >= DeferredBase + DeferredSlots)
        return nullptr;
    Deferred& d = Deferrals[handle - DeferredBase];
    return d.Used ? &d : nullptr;
}

bool MayDefer(const struct stat& st)
{
    if (!S_ISREG(st.st_mode) || ReadOnly(st) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return false;
    return OverridesModes() || (st.st_uid == User && (st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR));
}

// The deferral takes hostPath's text and hands its own emptied one back, so that a walk
// deferring file after file reuses the same two.
bool Defer(std::string& hostPath, const CurrentEntry& entry, DosHandle& handle)
{
    for (int i = 0; i < DeferredSlots; ++i) {
        Deferred& d = Deferrals[i];
        if (d.Used)
            continue;
        d.Used = true;
        d.Fd = -1;
        d.Search = entry.Search;
        d.HostPath.swap(hostPath);
        handle = static_cast<DosHandle>(DeferredBase + i);
        return true;
    }
    return false;
}

// Where a deferred open reaches its file: by name in its search's directory, or by its
// host path once that search has ended.
int DirOf(const Deferred& d, const char*& name)
{
    int dir = SearchDirFd(d.Search);
    name = d.HostPath.c_str() + (dir >= 0 ? d.HostPath.rfind('/') + 1 : 0);
    return dir >= 0 ? dir : AT_FDCWD;
}

// The descriptor behind a handle: a deferred open is made now.
int DescriptorOf(DosHandle handle, uint16_t& status)
{
    status = 0;
    Deferred* d = DeferredOf(handle);
    if (d == nullptr)
        return handle;
    if (d->Fd < 0) {
        const char* name;
        int dir = DirOf(*d, name);
        d->Fd = Retry([&] { return openat(dir, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC); });
        if (d->Fd < 0)
            status = StatusOf(errno, true);
    }
    return d->Fd;
}

uint16_t Open(StrView path, int flags, DosHandle& handle)
{
    CheckBreak();
    // The file a search has just returned, named as the search found it (a walk
    // stamping what it found): deferred by the search's own host name and stat,
    // without resolving the path again.
    CurrentEntry listed;
    static std::string listedPath;
    if (flags == O_RDWR && FindCurrentByDosPath(path, listedPath, listed) && MayDefer(listed.St) &&
        Defer(listedPath, listed, handle))
        return 0;
    FilePlace file = ResolveFile(path);
    if (file.Status != 0)
        return file.Status;
    if (!file.Exists && !(flags & O_CREAT))
        return FileNotFound;
    struct stat st;
    if (file.Exists && file.Kind == HostKind::Directory)
        return AccessDenied;
    if ((flags & O_TRUNC) && file.Exists && lstat(file.HostPath.c_str(), &st) == 0 && ReadOnly(st))
        return AccessDenied;  // before O_TRUNC could cut it; without, the fstat below tells
    // Without the override a directory (EISDIR) or a file without write permission is
    // refused by the open itself. With it, the stat the search just made of the file
    // serves, as for a file stamped as it is found; else the opened file's.
    CurrentEntry entry;
    bool current = file.Exists && FindCurrentEntry(file.HostPath, entry);
    bool found = OverridesModes() && current;
    if (found && (S_ISDIR(entry.St.st_mode) || ReadOnly(entry.St)))
        return AccessDenied;
    if (current && flags == O_RDWR && MayDefer(entry.St) && Defer(file.HostPath, entry, handle))
        return 0;
    if ((flags & O_CREAT) && !MayReplace(file))
        return RefuseCreate(ProgramName.c_str(), path, file.HostPath);
    if ((flags & O_CREAT) && !file.Exists)
        flags |= O_EXCL;
    int fd = Retry([&] { return open(file.HostPath.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666); });
    if (fd < 0 && errno == EEXIST)
        return RefuseCreate(ProgramName.c_str(), path, file.HostPath);
    if (fd < 0)
        return StatusOf(errno);
    if (fd >= DeferredBase) {
        close(fd);
        return TooManyOpenFiles;
    }
    if (OverridesModes() && !found && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || ReadOnly(st))) {
        close(fd);
        return AccessDenied;
    }
    handle = static_cast<DosHandle>(fd);
    return 0;
}

} // namespace

void StartFiles(const char* program)
{
    ProgramName = program;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    Override = syscall(SYS_capget, &header, data) != 0 || (data[0].effective & (1u << CAP_DAC_OVERRIDE)) != 0;
    User = geteuid();
    for (Deferred& d : Deferrals) {
        if (d.Fd >= 0)
            close(d.Fd);
        d = Deferred();
    }
}

uint16_t DosCreate(StrView path, DosHandle& handle)
{
    uint16_t status = Open(path, O_RDWR | O_CREAT | O_TRUNC, handle);
    return status == FileNotFound ? uint16_t(PathNotFound) : status;
}

uint16_t DosOpenReadWrite(StrView path, DosHandle& handle)
{
    return Open(path, O_RDWR, handle);
}

// All or nothing, as DOS: whatever stops the write short (a full disk) is status 101.
uint16_t DosWrite(DosHandle handle, const char* data, uint16_t count)
{
    CheckBreak();
    uint16_t status;
    int fd = DescriptorOf(handle, status);
    if (status != 0)
        return status;
    return fd == 1 ? WriteStdOutput(data, count) : WriteAll(fd, data, count);
}

// The standard streams stay open on the host: the run-failure report is written to
// handle 1 after the streams are closed, as DOS keeps its standard handles for it.
uint16_t DosClose(DosHandle handle)
{
    CheckBreak();
    if (handle <= StdOutput)
        return 0;
    int fd = handle;
    if (Deferred* d = DeferredOf(handle)) {
        fd = d->Fd;
        d->Used = false;
        d->Fd = -1;
        d->HostPath.clear();  // its room stays for the next deferral
        if (fd < 0)
            return 0;
    }
    // A close cut short by a signal has still closed the descriptor on Linux.
    if (close(fd) != 0 && errno != EINTR)
        return StatusOf(errno, true);
    return 0;
}

uint16_t DosErase(StrView path)
{
    CheckBreak();
    FilePlace file;
    struct stat st;
    if (uint16_t status = StatExisting(path, file, st))
        return status;
    if (S_ISDIR(st.st_mode) || ReadOnly(st))
        return AccessDenied;
    ForgetDirs();
    if (unlink(file.HostPath.c_str()) != 0)
        return StatusOf(errno);
    return 0;
}

bool DosIsCharDevice(DosHandle handle)
{
    CheckBreak();
    struct stat st;
    return DeferredOf(handle) == nullptr && fstat(handle, &st) == 0 && S_ISCHR(st.st_mode);
}

// Access and modification time both get the stamp, as touch(1) sets them.
uint16_t DosSetFileTime(DosHandle handle, PackedStamp stamp)
{
    CheckBreak();
    time_t t = HostTime(stamp);
    struct timespec times[2] = {{t, 0}, {t, 0}};
    Deferred* d = DeferredOf(handle);
    const char* name = nullptr;
    int dir = d != nullptr && d->Fd < 0 ? DirOf(*d, name) : -1;
    int fd = d != nullptr ? d->Fd : handle;
    if (Retry([&] { return name != nullptr ? utimensat(dir, name, times, AT_SYMLINK_NOFOLLOW)
                                           : futimens(fd, times); }) != 0)
        return StatusOf(errno, true);
    return 0;
}
