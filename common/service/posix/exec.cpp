// Runs a program straight from its host file, never through a shell: the words of the
// command tail are its arguments as they stand, so ";" or "$(...)" mean nothing.
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "dos.h"
#include "drive.h"
#include "given.h"
#include "hostio.h"
#include "memory.h"
#include "outblock.h"
#include "text.h"

namespace {

// The words of the tail as the program's arguments, split as DOS programs split theirs.
std::vector<std::string> WordsOf(StrView tail)
{
    std::vector<std::string> words;
    uint8_t at = 0;
    for (StrView w; (w = NextWord(tail, at)).Len != 0;)
        words.emplace_back(w.Text, w.Len);
    return words;
}

// DOSEXECLOG=<host file> (for tests): every program started appends a line
// "<held> <loaded> <tail>": the paragraphs this program holds while the child runs, the
// paragraphs it was loaded with, and the command tail exactly as the child is given it.
void RecordRun(StrView tail)
{
    const char* log = getenv("DOSEXECLOG");
    if (log == nullptr || *log == 0)
        return;
    if (FILE* f = fopen(log, "ae")) {
        BlockSizes block = ProgramBlock();
        fprintf(f, "%u %u %.*s\n", block.Now, block.AtLoad, tail.Len, tail.Text);
        fclose(f);
    }
}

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
    // A longer path is not cut: cut, it could name another program.
    if (path.Len > DosPathMax)
        return PathNotFound;
    if (tail.Len > DosTailMax)
        return InvalidData;
    if (uint16_t status = StatExisting(path, file, st, Reach::Programs))
        return status;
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
