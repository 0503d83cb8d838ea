// Runs a program straight from its host file, never through a shell: the words of the
// command tail are its arguments as they stand, so ";" or "$(...)" mean nothing.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "dos.h"
#include "execrules.h"
#include "namesfile.h"
#include "hostdir.h"
#include "hostio.h"
#include "outblock.h"

namespace {

// posix_spawn reports a failed exec as its result. The child starts with the default
// SIGINT and SIGPIPE, whatever this program made of them.
int Spawn(const std::string& path, const std::vector<std::string>& words, pid_t& pid)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    NamesForChild names;  // so that the names this run gave reach the same files there
    int err = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), names.Environment());
    posix_spawnattr_destroy(&attr);
    return err;
}

// A wait status in DOS's terms: SIGINT is the host's Ctrl-C; any other signal ended the
// child from outside as a critical error does on DOS. Neither gives an exit code.
ChildExit ChildExitOf(int status)
{
    if (WIFEXITED(status))
        return {ChildEnd::Normal, uint8_t(WEXITSTATUS(status))};
    bool isBreak = WIFSIGNALED(status) && WTERMSIG(status) == SIGINT;
    return {isBreak ? ChildEnd::Break : ChildEnd::Critical, 0};
}

uint16_t Run(StrView path, StrView tail, ChildExit& ended)
{
    FilePlace file;
    struct stat st;
    if (uint16_t status = CheckExec(path, tail, file))
        return status;
    if (lstat(file.HostPath.c_str(), &st) != 0)
        return StatusOf(errno);
    if (!S_ISREG(st.st_mode))
        return AccessDenied;  // a directory, or a link that is not followed
    RecordRun(tail);
    SendStdOutput();  // the child writes after what this program wrote
    pid_t pid;
    GiveBreakToChild();  // Ctrl-C is the child's while it runs
    int err = Spawn(file.HostPath, WordsOf(tail), pid);
    if (err == 0) {
        WatchChild(pid);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ended = ChildExitOf(status);
    }
    HeedBreak();
    return err == 0 ? 0 : StatusOf(err);
}

} // namespace

uint16_t DosExec(StrView path, StrView tail, ChildExit& ended)
{
    CheckBreak();
    uint16_t status = Run(path, tail, ended);
    ForgetDirs();  // the child may have changed any directory
    CheckBreak();
    return status;
}
