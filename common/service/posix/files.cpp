// DOS file handles are host descriptors; 0 and 1 are the standard streams.
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clock.h"
#include "dos.h"
#include "drive.h"
#include "hostio.h"
#include "names.h"
#include "search.h"
#include "text.h"

namespace {

// DOS refuses to write to or erase a file with the read-only attribute; the host would
// let root do it, so the mode bits decide here.
bool ReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

// Whether this process may write to files whose mode bits forbid it (root): only then
// must an open for writing be checked against them; else the host refuses it itself.
bool OverridesModes()
{
    static int known = -1;
    if (known < 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        known = syscall(SYS_capget, &header, data) != 0 || (data[0].effective & (1u << CAP_DAC_OVERRIDE)) != 0;
    }
    return known != 0;
}

// A file DOS creates or truncates must be found on the host by the name DOS gave it, as
// a host program handed that name (PKZIP given @KEEPUP.DAT) looks for it. An existing
// host name that differs from it only in letter case takes the DOS name; a new name
// that an aliased host entry already holds (KEEPUP.DAT beside keepup.dat, both shown
// as aliases) cannot be made, and truncating that entry would write another DOS file.
uint16_t PlaceCreated(FilePlace& file, int& flags)
{
    if (!file.Exists) {
        flags |= O_EXCL;
        return 0;
    }
    size_t slash = file.HostPath.rfind('/');
    std::string host = file.HostPath.substr(slash + 1), upper = host;
    for (char& c : upper)
        c = UpCase(c);
    DosName name;
    StrView typed{upper.data(), static_cast<uint8_t>(upper.size() < 255 ? upper.size() : 255)};
    if (upper == host || !ParseDosName(typed, name) || upper != name.Text)
        return 0;  // shown as it is, or under an alias of its own
    std::string renamed = file.HostPath.substr(0, slash + 1) + upper;
    if (renameat2(AT_FDCWD, file.HostPath.c_str(), AT_FDCWD, renamed.c_str(), RENAME_NOREPLACE) != 0)
        return StatusOf(errno);
    ForgetDirs();
    file.HostPath = renamed;
    return 0;
}

uint16_t Open(StrView path, int flags, DosHandle& handle)
{
    CheckBreak();
    FilePlace file = ResolveFile(path);
    if (file.Status != 0)
        return file.Status;
    if (!file.Exists && !(flags & O_CREAT))
        return FileNotFound;
    struct stat st;
    if (file.Exists && file.Type == DT_DIR)
        return AccessDenied;
    if ((flags & O_TRUNC) && file.Exists && lstat(file.HostPath.c_str(), &st) == 0 && ReadOnly(st))
        return AccessDenied;  // before O_TRUNC could cut it; without, the fstat below tells
    // Without the override a directory (EISDIR) or a file without write permission is
    // refused by the open itself. With it, the stat the search just made of the file
    // serves, as for a file stamped as it is found; else the opened file's.
    bool found = OverridesModes() && file.Exists && CurrentEntryStat(file.HostPath, st);
    if (found && (S_ISDIR(st.st_mode) || ReadOnly(st)))
        return AccessDenied;
    if (flags & O_CREAT) {
        if (uint16_t status = PlaceCreated(file, flags))
            return status;
    }
    int fd = Retry([&] { return open(file.HostPath.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666); });
    if (fd < 0)
        return StatusOf(errno);
    if (OverridesModes() && !found && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || ReadOnly(st))) {
        close(fd);
        return AccessDenied;
    }
    handle = static_cast<DosHandle>(fd);
    return 0;
}

} // namespace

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
    while (count > 0) {
        ssize_t n = Retry([&] { return write(handle, data, count); });
        if (n < 0)
            return StatusOf(errno, true);
        if (n == 0)
            return ShortWrite;
        data += n;
        count = static_cast<uint16_t>(count - n);
    }
    return 0;
}

// The standard streams stay open on the host: the run-failure report is written to
// handle 1 after the streams are closed, as DOS keeps its standard handles for it.
uint16_t DosClose(DosHandle handle)
{
    CheckBreak();
    if (handle <= StdOutput)
        return 0;
    // A close cut short by a signal has still closed the descriptor on Linux.
    if (close(handle) != 0 && errno != EINTR)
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
    return fstat(handle, &st) == 0 && S_ISCHR(st.st_mode);
}

// Access and modification time both get the stamp, as touch(1) sets them.
uint16_t DosSetFileTime(DosHandle handle, PackedStamp stamp)
{
    CheckBreak();
    time_t t = HostTime(stamp);
    struct timespec times[2] = {{t, 0}, {t, 0}};
    if (Retry([&] { return futimens(handle, times); }) != 0)
        return StatusOf(errno, true);
    return 0;
}
