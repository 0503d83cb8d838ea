#include "hostio.h"

#include <signal.h>
#include <unistd.h>

#include "dos.h"

namespace {

// errno -> DOS status. Every host failure of the back-end goes through this table.
//   ENOENT            2  file not found
//   ENOTDIR, ENAMETOOLONG  3  path not found
//   EMFILE, ENFILE    4  too many open files
//   EACCES, EPERM, EISDIR, ELOOP (a link we do not follow), ETXTBSY, EEXIST  5  access denied
//   EBADF             6  invalid handle
//   ENOMEM            8  not enough memory
//   E2BIG            10  bad environment
//   ENOEXEC          11  invalid format
//   EXDEV            17  not the same device
//   ENOSPC, EDQUOT, EFBIG  101  on a write: the disk is full or the file at its size
//                   limit (a short write); else 5
//   EROFS           150  critical error 0: write-protected
//   ENXIO, ENODEV   152  critical error 2: drive not ready
//   EPIPE           160  critical error 10: write fault (the reader went away)
//   EIO             162  critical error 12: general failure
//   anything else     5  access denied
struct ErrStatus {
    int Err;
    uint16_t Status;
};
constexpr ErrStatus StatusTable[] = {
    {ENOENT, FileNotFound},
    {ENOTDIR, PathNotFound},
    {ENAMETOOLONG, PathNotFound},
    {EMFILE, TooManyOpenFiles},
    {ENFILE, TooManyOpenFiles},
    {EACCES, AccessDenied},
    {EPERM, AccessDenied},
    {EISDIR, AccessDenied},
    {ELOOP, AccessDenied},
    {ETXTBSY, AccessDenied},
    {EEXIST, AccessDenied},
    {EBADF, InvalidHandle},
    {ENOMEM, NotEnoughMemory},
    {E2BIG, BadEnvironment},
    {ENOEXEC, BadFormat},
    {EXDEV, NotSameDevice},
    {EROFS, CriticalStatus(CriticalWriteProtected)},
    {ENXIO, CriticalStatus(CriticalNotReady)},
    {ENODEV, CriticalStatus(CriticalNotReady)},
    {EPIPE, CriticalStatus(CriticalWriteFault)},
    {EIO, CriticalStatus(CriticalGeneralFailure)},
};

// The signals that end a run as Ctrl-C does: the terminal's interrupt, a request to
// end (kill, timeout, a shutdown) and the terminal's hangup. SIGQUIT keeps the host's
// meaning (the process ends at once, with a core image of it as it was). A signal the
// run was started with ignored (nohup) stays ignored, all but SIGINT, which is Ctrl-C.
constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int EndSignalCount = sizeof EndSignals / sizeof EndSignals[0];

volatile sig_atomic_t BreakSeen = 0;
// While a child program runs: its process, and the last end signal that came for it.
volatile sig_atomic_t Child = 0;
volatile sig_atomic_t ForChild = 0;
void (*OnBreak)() = nullptr;
bool Taken = false;
struct sigaction Saved[EndSignalCount];  // as they were before DosTakeVectors
struct sigaction ChildInt;               // SIGINT as it was before a child program started

// Ctrl-C reaches a child from the terminal itself; an end asked of this program alone
// is passed on, so that no child is left running (an archiver writing on) once this
// program has ended. Its run ends once the child has.
void NoteBreak(int sig)
{
    BreakSeen = 1;
    if (sig != SIGINT) {
        ForChild = sig;
        if (Child != 0)
            kill(static_cast<pid_t>(Child), sig);
    }
}

// Ctrl-C while a child runs is the child's, and this program reports how it ended. The
// terminal's reaches the child's process group itself; one sent to this program alone
// (kill, timeout -s INT) is passed on, so that it breaks off the child just the same.
void PassInterrupt(int sig, siginfo_t* info, void*)
{
    if (info->si_code == SI_KERNEL)
        return;
    if (Child != 0)
        kill(static_cast<pid_t>(Child), sig);
    else if (ForChild == 0)
        ForChild = sig;
}

bool WasIgnored(const struct sigaction& was) { return was.sa_handler == SIG_IGN; }

} // namespace

uint16_t StatusOf(int err, bool writing)
{
    if (err == ENOSPC || err == EDQUOT || err == EFBIG)
        return writing ? ShortWrite : AccessDenied;
    for (const ErrStatus& e : StatusTable)
        if (e.Err == err)
            return e.Status;
    return AccessDenied;
}

void CheckBreak()
{
    if (!BreakSeen || OnBreak == nullptr)
        return;
    BreakSeen = 0;  // the break handler's own DOS calls must not break again
    OnBreak();
}

// No SA_RESTART: a blocking call returns with EINTR, and Retry checks the flag.
void DosTakeVectors(void (*onBreak)())
{
    struct sigaction act = {};
    act.sa_handler = NoteBreak;
    sigemptyset(&act.sa_mask);
    OnBreak = onBreak;
    BreakSeen = 0;
    ForChild = 0;
    for (int i = 0; i < EndSignalCount; ++i) {
        struct sigaction was;
        sigaction(EndSignals[i], nullptr, &was);
        if (!Taken)
            Saved[i] = was;
        if (EndSignals[i] == SIGINT || !WasIgnored(Saved[i]))
            sigaction(EndSignals[i], &act, nullptr);
    }
    Taken = true;
}

void DosRestoreVectors()
{
    if (Taken)
        for (int i = 0; i < EndSignalCount; ++i)
            sigaction(EndSignals[i], &Saved[i], nullptr);
    Taken = false;
}

void GiveBreakToChild()
{
    struct sigaction act = {};
    act.sa_sigaction = PassInterrupt;
    act.sa_flags = SA_SIGINFO;
    sigemptyset(&act.sa_mask);
    sigaction(SIGINT, &act, &ChildInt);
}

// An end signal that came since the child was started, before its process was known,
// is passed on now.
void WatchChild(pid_t pid)
{
    Child = pid;
    if (ForChild != 0)
        kill(pid, ForChild);
}

void HeedBreak()
{
    Child = 0;
    ForChild = 0;
    sigaction(SIGINT, &ChildInt, nullptr);
}

uint16_t WriteAll(int fd, const char* data, size_t count)
{
    while (count > 0) {
        ssize_t n = Retry([&] { return write(fd, data, count); });
        if (n < 0)
            return StatusOf(errno, true);
        if (n == 0)
            return ShortWrite;
        data += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}
