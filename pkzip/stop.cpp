#include "stop.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>

namespace {

// Read by every thread: an atomic, lock-free so that the handler may set it.
std::atomic<bool> Stopped{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");
int Pipe[2] = {-1, -1};

void OnStop(int)
{
    int saved = errno;
    RequestStop();
    errno = saved;
}

} // namespace

void CatchStops()
{
    if (Pipe[0] < 0 && pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        Pipe[0] = Pipe[1] = -1;
    struct sigaction act = {};
    act.sa_handler = OnStop;
    act.sa_flags = SA_RESTART;
    sigemptyset(&act.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &act, nullptr);
}

void RequestStop()
{
    Stopped = true;
    if (Pipe[1] >= 0) {
        char c = 0;
        ssize_t n = write(Pipe[1], &c, 1);  // a full pipe is readable already
        (void)n;
    }
}

bool StopRequested() { return Stopped; }

int StopFd() { return Pipe[0]; }

ssize_t ReadUnlessStopped(int fd, void* buf, size_t size)
{
    struct pollfd wait[2] = {{fd, POLLIN, 0}, {StopFd(), POLLIN, 0}};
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
