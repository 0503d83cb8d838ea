// The archiver's host calls on Linux (hostcalls.h).
#include "hostcalls.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>
#include <thread>
#include <vector>

#include "archivefile.h"
#include "stop.h"

namespace {

// Becomes readable at a stop, for the wait in ReadUnlessStopped; -1 before WatchStops.
int StopPipe[2] = {-1, -1};
void (*StopHandler)() = nullptr;

void OnSignal(int)
{
    int saved = errno;
    StopHandler();
    errno = saved;
}

} // namespace

std::vector<std::string> StartOnHost(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

int OpenToRead(const std::string& hostPath, bool followLinks)
{
    return open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
}

ssize_t ReadAt(int fd, void* data, size_t len, uint64_t at)
{
    ssize_t n;
    do
        n = pread(fd, data, len, static_cast<off_t>(at));
    while (n < 0 && errno == EINTR);
    return n;
}

ssize_t WriteAt(int fd, const void* data, size_t len, uint64_t at)
{
    ssize_t n;
    do
        n = pwrite(fd, data, len, static_cast<off_t>(at));
    while (n < 0 && errno == EINTR);
    return n;
}

int CreateBeside(const std::string& hostPath, std::string& temp)
{
    std::vector<char> name(hostPath.begin(), hostPath.end());
    const char suffix[] = ".XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    int fd = mkstemp(name.data());
    if (fd >= 0)
        temp = name.data();
    return fd;
}

bool SyncFile(int fd) { return fsync(fd) == 0; }

int ReplaceByTemp(const std::string& temp, const std::string& hostPath, int& reading)
{
    if (rename(temp.c_str(), hostPath.c_str()) != 0)
        return errno;
    // The rename itself reaches the disk only with the directory that holds the name.
    int fd = open(DirectoryOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    if (reading >= 0)
        close(reading);
    reading = -1;
    return 0;
}

// Root keeps both, a user the group when a member of it (the owner is the user
// already). The mode goes last, as a change of owner clears the set-ID bits.
void KeepModeAndOwner(int fd, const std::string& oldPath)
{
    struct stat old;
    if (stat(oldPath.c_str(), &old) != 0) {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        return;
    }
    bool kept = fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    // Without the old group, set-group-ID would hand the user's own group its rights.
    fchmod(fd, old.st_mode & (kept ? 07777 : 05777));
}

bool RemoveFile(const std::string& hostPath) { return unlink(hostPath.c_str()) == 0; }

// Read by plain reads: a stream would start the standard library's locales, some
// hundreds of KB of pages that the run never needs otherwise.
bool ReadHostFile(const std::string& host, std::string& text)
{
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char block[64 * 1024];
    ssize_t n;
    text.clear();
    while ((n = read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(block, static_cast<size_t>(n));
    close(fd);
    return n == 0;
}

bool SizeOfOpen(int fd, uint64_t& size)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

std::string LinkTarget(const std::string& path)
{
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {  // the kernel's own bound on a chain of links
        char target[PATH_MAX];
        ssize_t n = readlink(at.c_str(), target, sizeof target);
        if (n < 0)
            return at;  // no link (EINVAL), or nothing there yet: the archive goes here
        if (static_cast<size_t>(n) == sizeof target)
            return "";
        std::string to(target, static_cast<size_t>(n));
        size_t slash = at.rfind('/');
        at = (!to.empty() && to[0] == '/') || slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
    }
    return "";
}

bool FileSizeAndTime(const std::string& hostPath, uint64_t& size, time_t& mtime)
{
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0)
        return false;
    size = static_cast<uint64_t>(st.st_size);
    mtime = st.st_mtime;
    return true;
}

bool SetFileStamp(const std::string& hostPath, time_t t)
{
    struct timespec times[2] = {{t, 0}, {t, 0}};
    return utimensat(AT_FDCWD, hostPath.c_str(), times, 0) == 0;
}

bool EntryStat(const std::string& hostPath, struct stat& st, bool followLinks)
{
    return (followLinks ? stat(hostPath.c_str(), &st) : lstat(hostPath.c_str(), &st)) == 0;
}

bool RealPath(const std::string& hostPath, std::string& real)
{
    char buf[PATH_MAX];
    if (realpath(hostPath.c_str(), buf) == nullptr)
        return false;
    real = buf;
    return true;
}

bool ListNames(const std::string& dir, std::vector<std::string>& names)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return false;
    while (const dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(std::move(n));
    }
    closedir(d);
    return true;
}

int WriteRefusedIn(const std::string& dir)
{
    return faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT ? errno : 0;
}

int OpenRefused(const std::string& hostPath)
{
    int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

void RestoreStamps(const std::string& hostPath, const struct stat& before)
{
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    utimensat(AT_FDCWD, hostPath.c_str(), times, 0);
}

bool IsQuotaError(int error) { return error == EDQUOT; }

FileKey KeyOf(const std::string&, const struct stat& st)
{
    return FileKey{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool IsConsole(int fd) { return isatty(fd) == 1; }

bool ShowTyping(bool shown)
{
    // Shown again as it was before it was hidden.
    static struct termios before;
    if (shown)
        return tcsetattr(STDIN_FILENO, TCSAFLUSH, &before) == 0;
    if (tcgetattr(STDIN_FILENO, &before) != 0)
        return false;
    struct termios quiet = before;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    return tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
}

// Not each processor the machine has (taskset, a container's CPU set): more workers
// would only take turns on them.
unsigned UsableProcessors()
{
    cpu_set_t allowed;
    unsigned cpus = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? static_cast<unsigned>(CPU_COUNT(&allowed))
                                                                       : std::thread::hardware_concurrency();
    return cpus > 0 ? cpus : 1;
}

void WatchStops(void (*onStop)())
{
    if (StopPipe[0] < 0 && pipe2(StopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        StopPipe[0] = StopPipe[1] = -1;
    StopHandler = onStop;
    struct sigaction act = {};
    act.sa_handler = OnSignal;
    act.sa_flags = SA_RESTART;
    sigemptyset(&act.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &act, nullptr);
}

void WakeReads()
{
    if (StopPipe[1] >= 0) {
        char c = 0;
        ssize_t n = write(StopPipe[1], &c, 1);  // a full pipe is readable already
        (void)n;
    }
}

ssize_t ReadUnlessStopped(int fd, void* buf, size_t size)
{
    struct pollfd wait[2] = {{fd, POLLIN, 0}, {StopPipe[0], POLLIN, 0}};
    while (!StopRequested()) {
        if (poll(wait, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (wait[1].revents != 0)
            return 0;
        if (wait[0].revents != 0) {
            ssize_t n = read(fd, buf, size);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            return n;
        }
    }
    return 0;
}
