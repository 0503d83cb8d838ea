/*
 * Keeps one in-memory file shared along a chain of programs, its descriptor held in NamesFd. A run
 * takes over the file named in its environment or makes a new one, and the size, read, write and
 * cut calls then work on that descriptor until CloseNamesFile. A NamesForChild must live until the
 * program it was built for has started, because the environment points into it.
 */
#include "namesfile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backend.h"
#include "given.h"
#include "hostio.h"

extern char** environ;

namespace {

int NamesFd = -1;

constexpr char Variable[] = "DOSNAMES";
constexpr char FdName[] = "dosnames";  // what /proc shows of the descriptor

// The descriptor DOSNAMES names, only when it is one that a run made for the purpose.
int HandedFd()
{
    const char* value = getenv(Variable);
    if (value == nullptr || *value == 0)
        return -1;
    char* end = nullptr;
    long fd = strtol(value, &end, 10);
    // "7x" is refused because end stops at the x.
    if (*end != 0 || fd < 0 || fd > INT_MAX)
        return -1;
    char link[64], target[64];
    snprintf(link, sizeof link, "/proc/self/fd/%ld", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return -1;
    target[n] = 0;
    std::string expected = std::string("/memfd:") + FdName;
    // The link of a memfd reads "/memfd:dosnames (deleted)", so only its beginning is compared.
    return strncmp(target, expected.c_str(), expected.size()) == 0 ? static_cast<int>(fd) : -1;
}

} // namespace

bool TakeHandedNamesFile()
{
    int fd = HandedFd();
    if (fd < 0)
        return false;
    unsetenv(Variable);  // this program hands its own to the programs it runs
    // The descriptor arrived without close-on-exec; setting it leaves NamesForChild's duplicate as
    // the one passed on.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    NamesFd = fd;
    return true;
}

bool MakeNamesFile()
{
    NamesFd = memfd_create(FdName, MFD_CLOEXEC);
    return NamesFd >= 0;
}

bool NamesFileOpen() { return NamesFd >= 0; }

void CloseNamesFile()
{
    close(NamesFd);
    NamesFd = -1;
}

int64_t NamesFileSize()
{
    struct stat st;
    return fstat(NamesFd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int64_t ReadNamesFile(char* to, size_t count, uint64_t at)
{
    // Duplicates share one file offset across processes, so reads and writes name their position
    // instead of relying on it.
    return Retry([&] { return pread(NamesFd, to, count, static_cast<off_t>(at)); });
}

int64_t WriteNamesFile(const char* from, size_t count, uint64_t at)
{
    return Retry([&] { return pwrite(NamesFd, from, count, static_cast<off_t>(at)); });
}

bool CutNamesFile(uint64_t size) { return ftruncate(NamesFd, static_cast<off_t>(size)) == 0; }

NamesForChild::NamesForChild()
{
    std::string prefix = std::string(Variable) + '=';
    for (char** e = environ; *e != nullptr; ++e)
        if (strncmp(*e, prefix.c_str(), prefix.size()) != 0)
            Env.push_back(*e);
    bool written = HandNamesOver();
    Fd = written ? dup(NamesFd) : -1;  // a dup is not closed on exec: the child inherits it
    if (Fd >= 0) {
        // Env keeps a pointer into Entry, so the string must be complete before it is pushed and
        // unchanged afterwards.
        Entry = prefix + std::to_string(Fd);
        Env.push_back(&Entry[0]);
    }
    Env.push_back(nullptr);
}

NamesForChild::~NamesForChild()
{
    if (Fd >= 0)
        close(Fd);
}
