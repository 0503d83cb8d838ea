#include "readahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// Shared with the helper under Lock: the directory it is asked to read, and its answer.
struct Shared {
    std::mutex Lock;
    std::condition_variable Changed;
    std::string Asked;                    // empty: nothing asked
    bool Busy = false;                    // the helper is reading Asked
    std::shared_ptr<AheadDir> Answer;     // for Asked, once it is read
};
Shared* Sync = nullptr;  // made with the helper; a forked child makes its own

// The walk's side only.
std::deque<std::string> Expected;
bool Following = false;   // a search has met the directory expected first
enum class Helper : unsigned char { Unknown, Running, None };
Helper State = Helper::Unknown;

std::shared_ptr<AheadDir> ReadAhead(const std::string& hostDir)
{
    auto dir = std::make_shared<AheadDir>();
    int fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return dir;
    alignas(8) char buffer[16384];
    for (;;) {
        ssize_t n = getdents64(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const dirent64* d = reinterpret_cast<const dirent64*>(buffer + at);
            at += d->d_reclen;
            if (strcmp(d->d_name, ".") != 0)
                dir->emplace_back(d->d_name, AheadStat{});
        }
    }
    for (auto& [name, stat] : *dir) {
        struct stat st;
        stat.Found = fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (stat.Found)
            stat = AheadStat{true, st.st_mode, st.st_dev, st.st_mtim.tv_sec, static_cast<uint64_t>(st.st_size)};
    }
    close(fd);
    std::sort(dir->begin(), dir->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return dir;
}

void* HelperLoop(void* arg)
{
    Shared* sync = static_cast<Shared*>(arg);
    std::unique_lock<std::mutex> hold(sync->Lock);
    for (;;) {
        sync->Changed.wait(hold, [&] { return !sync->Asked.empty() && !sync->Answer && !sync->Busy; });
        sync->Busy = true;
        std::string dir = sync->Asked;
        hold.unlock();
        std::shared_ptr<AheadDir> answer = ReadAhead(dir);
        hold.lock();
        sync->Busy = false;
        if (sync->Asked == dir)
            sync->Answer = std::move(answer);
        sync->Changed.notify_all();
    }
}

// The fork's child has no helper and must not wait for the parent's: it starts anew.
void ForkPrepare()
{
    if (Sync != nullptr)
        Sync->Lock.lock();
}
void ForkParent()
{
    if (Sync != nullptr)
        Sync->Lock.unlock();
}
void ForkChild()
{
    Sync = nullptr;  // the parent's stays with the parent; this copy is left unused
    State = Helper::Unknown;
    Expected.clear();
    Following = false;
}

// Only where a second processor can run it; it takes no signal, so Ctrl-C stays with
// the program's own thread.
bool HelperReady()
{
    if (State == Helper::Unknown) {
        State = Helper::None;
        cpu_set_t cpus;
        if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) >= 2) {
            static bool hooked = false;
            if (!hooked)
                pthread_atfork(ForkPrepare, ForkParent, ForkChild);
            hooked = true;
            Shared* sync = new Shared;
            sigset_t all, old;
            sigfillset(&all);
            pthread_sigmask(SIG_SETMASK, &all, &old);
            pthread_t thread;
            if (pthread_create(&thread, nullptr, HelperLoop, sync) == 0) {
                pthread_detach(thread);
                Sync = sync;
                State = Helper::Running;
            } else {
                delete sync;
            }
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
        }
    }
    return State == Helper::Running;
}

// Asks the helper for the first expected directory, unless it has it or is at it.
void AskNext(std::unique_lock<std::mutex>&)
{
    if (Expected.empty() || Sync->Asked == Expected.front())
        return;
    Sync->Asked = Expected.front();
    Sync->Answer.reset();
    Sync->Changed.notify_all();
}

}  // namespace

void ExpectDir(const std::string& hostDir)
{
    Expected.push_back(hostDir);
    if (Following && Sync != nullptr) {
        std::unique_lock<std::mutex> hold(Sync->Lock);
        AskNext(hold);
    }
}

std::shared_ptr<const AheadDir> TakeAhead(const std::string& hostDir)
{
    auto at = std::find(Expected.begin(), Expected.end(), hostDir);
    if (at == Expected.end()) {
        Following = false;
        return nullptr;
    }
    Expected.erase(Expected.begin(), at + 1);  // those before it will not be searched now
    Following = true;
    if (!HelperReady())
        return nullptr;
    std::unique_lock<std::mutex> hold(Sync->Lock);
    std::shared_ptr<AheadDir> answer;
    if (Sync->Asked == hostDir) {
        Sync->Changed.wait(hold, [&] { return Sync->Answer != nullptr; });
        answer = std::move(Sync->Answer);
        Sync->Asked.clear();
    }
    AskNext(hold);
    return answer;
}

const AheadStat* FindAhead(const AheadDir& dir, const char* hostName)
{
    auto at = std::lower_bound(dir.begin(), dir.end(), hostName,
                               [](const auto& entry, const char* name) { return strcmp(entry.first.c_str(), name) < 0; });
    return at != dir.end() && at->first == hostName ? &at->second : nullptr;
}

void ForgetAhead()
{
    Expected.clear();
    Following = false;
    if (Sync != nullptr) {
        std::unique_lock<std::mutex> hold(Sync->Lock);
        Sync->Asked.clear();
        Sync->Answer.reset();
    }
}
