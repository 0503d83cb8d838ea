/*
 * Forks a child to run code that may end its own process, and collects what it wrote and how it
 * ended. RunInChild prepares the drive directory and two pipes; Child connects them, sets the
 * environment and directory, starts the back-end and runs the body. Meanwhile the parent drains
 * both pipes, and only then waits for the exit status.
 */
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "dos.h"
#include "entry.h"
#include "host.h"

namespace fs = std::filesystem;

namespace {

// Reads both pipes to their ends together, so that neither can fill up and stall the child.
void Drain(int out, int err, std::string& outText, std::string& errText)
{
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&outText, &errText};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, a hang-up included, so the last bytes are taken before
            // read returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, size_t(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

[[noreturn]] void Child(const ChildSetup& setup, const std::function<void()>& body,
                        const fs::path& drive, int out, int err)
{
    if (setup.StdoutPath.empty()) {
        dup2(out, 1);
    } else {
        int fd = open(setup.StdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            _exit(98);
        dup2(fd, 1);
        close(fd);
    }
    dup2(err, 2);
    unsetenv("KEEPUP");
    unsetenv("REDATER");
    for (const auto& [name, value] : setup.Env)
        setenv(name.c_str(), value.c_str(), 1);
    // Set after setup.Env, so an entry of the same name there cannot move the drive.
    setenv("DOSDRIVE", drive.c_str(), 1);
    if (chdir((drive / setup.Cwd).c_str()) != 0)
        _exit(99);

    std::vector<std::string> words = setup.Args;
    words.insert(words.begin(), "core_test");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    // words must not change once argv points into its strings. The count passed below leaves out
    // this null.
    argv.push_back(nullptr);
    HostStart(int(words.size()), argv.data(), LoadRequest{8192, setup.HeapParagraphs});
    body();
    DosExit(0);  // a body that returns has ended normally
}

}  // namespace

ChildResult RunInChild(const ChildSetup& setup, const std::function<void()>& body)
{
    char pattern[] = "/tmp/core_test.XXXXXX";
    bool fresh = setup.Drive.empty();
    if (fresh && mkdtemp(pattern) == nullptr)
        return {-1, {}, "mkdtemp failed"};
    fs::path drive = fresh ? fs::path(pattern) : fs::path(setup.Drive);

    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return {-1, {}, "pipe failed"};
    // Output still buffered at the fork would be copied into the child and could appear twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        close(err[0]);
        Child(setup, body, drive, out[1], err[1]);
    }
    // While the parent held a write end, Drain would never see the end of that pipe.
    close(out[1]);
    close(err[1]);
    std::string outText, errText;
    Drain(out[0], err[0], outText, errText);
    int status = 0;
    waitpid(pid, &status, 0);
    // A drive supplied by the caller is kept, so it can be inspected or used again.
    if (fresh)
        fs::remove_all(drive);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, SplitLines(outText), errText};
}
