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

#include "hostdir.h"

namespace {

// How many directories the helpers may read ahead of the walk: enough to ride over a
// large one, few enough that what they read is never long out of date. They are given
// more in bulk, once half of them are taken, so that each wake-up is worth its cost.
constexpr size_t Depth = 8;

// One directory asked of the helper; Seq tells it from a later job for the same path.
struct Job {
    uint64_t Seq;
    std::string HostDir;
    bool NamesOnly = false;             // no stat of each name
    bool Taken = false;                 // a helper is reading it
    bool Done = false;                  // read: Answer (null if it could not be)
    std::shared_ptr<AheadDir> Answer;
};

// Shared with the helper under Lock: the jobs in walk order, the first ones of Expected.
struct Shared {
    std::mutex Lock;
    std::condition_variable HasWork, HasAnswer;
    bool CallerWaits = false;
    std::deque<Job> Jobs;
    uint64_t NextSeq = 1;
};
Shared* Sync = nullptr;  // made with the helper; a forked child makes its own

// The walk's side only.
struct ExpectedDir {
    std::string HostDir;
    struct stat Seen;
    bool NamesOnly;
    std::string Dos;  // its DOS name in its parent
    size_t NameAt;    // where its host name begins in HostDir
};
std::deque<ExpectedDir> Expected;
bool Following = false;   // a search has met the directory expected first
enum class Helper : unsigned char { Unknown, Running, None };
Helper State = Helper::Unknown;

AheadStat StatOf(int fd, const char* name)
{
    AheadStat a;
    a.Found = fstatat(fd, name, &a.St, AT_SYMLINK_NOFOLLOW) == 0;
    return a;
}

// Null when the directory cannot be read; the search then finds that out itself.
// namesOnly: the stats are left to the search.
std::shared_ptr<AheadDir> ReadAhead(const std::string& hostDir, bool namesOnly)
{
    int fd = OpenDir(hostDir);
    if (fd < 0)
        return nullptr;
    auto dir = std::make_shared<AheadDir>();
    HostDir opened(fd);
    dir->Table = ReadDirTable(opened);
    dir->Stated = !namesOnly;
    if (dir->Table && dir->Stated) {
        dir->Stats.reserve(dir->Table->Host.size());
        for (const std::string& name : dir->Table->Host)
            dir->Stats.push_back(StatOf(fd, name.c_str()));
        dir->Parent = StatOf(fd, "..");
    }
    close(fd);
    return dir->Table ? dir : nullptr;
}

Job* JobOf(Shared* sync, uint64_t seq)
{
    for (Job& job : sync->Jobs)
        if (job.Seq == seq)
            return &job;
    return nullptr;
}

// The first job that no thread has begun, or null.
Job* Unbegun(Shared* sync)
{
    auto next = std::find_if(sync->Jobs.begin(), sync->Jobs.end(), [](const Job& j) { return !j.Taken; });
    return next == sync->Jobs.end() ? nullptr : &*next;
}

// Reads the job's directory without holding the lock, and hands in what it read unless
// the job was dropped meanwhile.
void Run(Shared* sync, Job& job, std::unique_lock<std::mutex>& hold)
{
    job.Taken = true;
    uint64_t seq = job.Seq;
    std::string dir = job.HostDir;
    bool namesOnly = job.NamesOnly;
    hold.unlock();
    std::shared_ptr<AheadDir> answer = ReadAhead(dir, namesOnly);
    hold.lock();
    if (Job* done = JobOf(sync, seq)) {
        done->Answer = std::move(answer);
        done->Done = true;
        if (sync->CallerWaits)
            sync->HasAnswer.notify_one();
    }
}

void* HelperLoop(void* arg)
{
    Shared* sync = static_cast<Shared*>(arg);
    std::unique_lock<std::mutex> hold(sync->Lock);
    for (;;) {
        Job* job = nullptr;
        sync->HasWork.wait(hold, [&] { return (job = Unbegun(sync)) != nullptr; });
        Run(sync, *job, hold);
    }
    return nullptr;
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
            // One helper beside the program on two processors, two where there are more.
            int helpers = CPU_COUNT(&cpus) > 2 ? 2 : 1;
            for (int i = 0; i < helpers; ++i) {
                pthread_t thread;
                if (pthread_create(&thread, nullptr, HelperLoop, sync) == 0) {
                    pthread_detach(thread);
                    Sync = sync;
                    State = Helper::Running;
                }
            }
            if (Sync == nullptr)
                delete sync;
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
        }
    }
    return State == Helper::Running;
}

// Asks the helper for the next expected directories, up to Depth ahead.
void AskMore()
{
    if (Sync->Jobs.size() > Depth / 2 || Sync->Jobs.size() >= Expected.size())
        return;
    while (Sync->Jobs.size() < Depth && Sync->Jobs.size() < Expected.size()) {
        const ExpectedDir& e = Expected[Sync->Jobs.size()];
        Sync->Jobs.push_back(Job{Sync->NextSeq++, e.HostDir, e.NamesOnly, false, false, nullptr});
    }
    Sync->HasWork.notify_all();
}

}  // namespace

void ExpectDir(const std::string& parent, const std::string& hostName, const char* dosName,
               const struct stat& st, bool namesOnly)
{
    std::string hostDir = HostChild(parent, hostName);
    size_t nameAt = hostDir.size() - hostName.size();
    Expected.push_back(ExpectedDir{std::move(hostDir), st, namesOnly, dosName, nameAt});
    if (Following && Sync != nullptr && Sync->Jobs.size() <= Depth / 2) {
        std::lock_guard<std::mutex> hold(Sync->Lock);
        AskMore();
    }
}

AheadTake TakeAhead(const std::string& hostDir)
{
    AheadTake got;
    auto at = std::find_if(Expected.begin(), Expected.end(),
                           [&](const ExpectedDir& e) { return e.HostDir == hostDir; });
    if (at == Expected.end()) {
        Following = false;
        return got;
    }
    got.Expected = true;
    got.Seen = at->Seen;
    // Those before it will not be searched now; the jobs stay in step with Expected.
    size_t skipped = static_cast<size_t>(at - Expected.begin());
    Expected.erase(Expected.begin(), at + 1);
    Following = true;
    if (Sync == nullptr && !HelperReady())
        return got;
    std::unique_lock<std::mutex> hold(Sync->Lock);
    std::deque<Job>& jobs = Sync->Jobs;
    jobs.erase(jobs.begin(), jobs.begin() + static_cast<long>(std::min(skipped, jobs.size())));
    // While the helpers are busy with this directory, this thread reads the next ones
    // that none has begun: on two processors the one helper is the slower side.
    while (!jobs.empty() && !jobs.front().Done) {
        if (Job* job = Unbegun(Sync)) {
            Run(Sync, *job, hold);
            continue;
        }
        Sync->CallerWaits = true;
        Sync->HasAnswer.wait(hold);
        Sync->CallerWaits = false;
    }
    if (!jobs.empty()) {
        got.Dir = std::move(jobs.front().Answer);
        jobs.pop_front();
    }
    AskMore();
    return got;
}

const char* ExpectedHostName(const std::string& parent, const char* dosName)
{
    if (Expected.empty())
        return nullptr;
    const ExpectedDir& e = Expected.front();
    size_t parentLen = e.NameAt == 1 ? 1 : e.NameAt - 1;  // "/" keeps its separator
    if (e.Dos != dosName || parent.size() != parentLen || e.HostDir.compare(0, parentLen, parent) != 0)
        return nullptr;
    return e.HostDir.c_str() + e.NameAt;
}

bool StillSame(const struct stat& was, const struct stat& now)
{
    return was.st_dev == now.st_dev && was.st_ino == now.st_ino && was.st_mtim.tv_sec == now.st_mtim.tv_sec
           && was.st_mtim.tv_nsec == now.st_mtim.tv_nsec && was.st_ctim.tv_sec == now.st_ctim.tv_sec
           && was.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
}

void WatchAhead()
{
    DriveWatcher watcher;
    watcher.Changed = ForgetAhead;
    watcher.Expected = ExpectedHostName;
    WatchDrive(watcher);
}

void ForgetAhead()
{
    Expected.clear();
    Following = false;
    if (Sync != nullptr) {
        std::lock_guard<std::mutex> hold(Sync->Lock);
        Sync->Jobs.clear();
    }
}
