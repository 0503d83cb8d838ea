// The compressor under libzip: whatever order the entries' jobs are queued in, the
// writer gets each entry's data, and the archive holds every file, stored where deflate
// gains nothing.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <zip.h>

#include "compress.h"

namespace {

// Runs body in a child process: its exit status, or -1 when it had not ended within 20
// seconds (a writer waiting for good; the suite's limit per test is above that), and
// was killed.
int InChild(void (*body)(const std::string&), const std::string& dir)
{
    pid_t pid = fork();
    if (pid == 0) {
        body(dir);
        _exit(0);
    }
    for (int i = 0; i < 200; ++i) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

constexpr int Files = 5;
// Read ahead whole (not streamed), and together more than the workers hold at once.
constexpr size_t FileBytes = 7u << 20;

std::string Content(int i) { return std::string(FileBytes, static_cast<char>('a' + i)); }

// An archive of five small entries, then each replaced by its file with the jobs queued
// last entry first: the writer asks for entry 0 first, whose job comes last.
void ReplaceInReverse(const std::string& dir)
{
    std::string archive = dir + "/t.zip";
    int err;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (int i = 0; i < Files; ++i) {
        zip_source_t* s = zip_source_buffer(za, "old", 3, 0);
        if (zip_file_add(za, ("f" + std::to_string(i)).c_str(), s, 0) < 0)
            _exit(2);
    }
    if (zip_close(za) != 0)
        _exit(3);
    za = zip_open(archive.c_str(), 0, &err);
    Compressor* c = StartCompressor(6);
    std::deque<std::string> paths;
    for (int job = 0; job < Files; ++job) {
        int entry = Files - 1 - job;
        paths.push_back(dir + "/f" + std::to_string(entry));  // in place while the workers run
        std::ofstream(paths.back(), std::ios::binary) << Content(entry);
        AddJob(c, CompressJob{paths.back().c_str(), FileBytes, 1000000000});
        zip_source_t* s = SourceOf(c, za, static_cast<size_t>(job));
        if (zip_file_replace(za, static_cast<zip_uint64_t>(entry), s, 0) != 0)
            _exit(4);
        zip_file_set_dostime(za, static_cast<zip_uint64_t>(entry), 0, 0x21, 0);
        PlaceEntry(c, za, static_cast<size_t>(job), static_cast<zip_uint64_t>(entry));
    }
    EndJobs(c);
    if (zip_close(za) != 0)
        _exit(5);
    StopCompressor(c);
    za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    std::vector<char> got(FileBytes + 1);
    for (int i = 0; i < Files; ++i) {
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        zip_int64_t n = f ? zip_fread(f, got.data(), got.size()) : -1;
        if (n != static_cast<zip_int64_t>(FileBytes) || std::string(got.data(), FileBytes) != Content(i))
            _exit(6);
        zip_fclose(f);
    }
    zip_discard(za);
}

TEST(Compressor, JobsQueuedOutOfEntryOrderAllReachTheWriter)
{
    char dir[] = "/tmp/compressXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    int status = InChild(ReplaceInReverse, dir);
    EXPECT_NE(status, -1) << "the writer waited for good";
    EXPECT_EQ(status, 0);
    std::string rm = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(rm.c_str()), 0);
}

// Entries that hold their new data and stamp (no extra field), each with the method its
// data and the level earn, whatever the method of the entry it replaces.
struct MethodCase {
    int Level;
    const char* Name;
    bool Replaces;      // an entry stored before, else a new one
    bool Compressible;  // text, else random bytes
    size_t Size;
    zip_int32_t Method;  // what the archive must hold
};
const MethodCase MethodCases[] = {
    {6, "stored-random", true, false, 100000, ZIP_CM_STORE},
    {6, "stored-text", true, true, 100000, ZIP_CM_DEFLATE},
    {6, "new-random", false, false, 100000, ZIP_CM_STORE},
    {6, "new-text", false, true, 100000, ZIP_CM_DEFLATE},
    {6, "new-empty", false, true, 0, ZIP_CM_STORE},
    {6, "stored-tiny", true, false, 1, ZIP_CM_STORE},
    {0, "stored-text", true, true, 100000, ZIP_CM_STORE},
    {0, "new-text", false, true, 100000, ZIP_CM_STORE},
    // Larger than a file read ahead: libzip reads it through its own compressor.
    {6, "stored-large", true, true, 9u << 20, ZIP_CM_DEFLATE},
    {0, "stored-large", true, true, 9u << 20, ZIP_CM_STORE},
    {0, "new-large", false, true, 9u << 20, ZIP_CM_STORE},
};

std::string MethodContent(const MethodCase& m)
{
    std::string data(m.Size, 'x');
    std::mt19937 random(7);
    for (size_t k = 0; k < m.Size; ++k)
        data[k] = m.Compressible ? "line of text\n"[k % 13] : static_cast<char>(random());
    return data;
}

void MethodsEarnedAt(const std::string& dir, int level)
{
    std::string archive = dir + "/m" + std::to_string(level) + ".zip";
    int err;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const MethodCase& m : MethodCases) {
        if (!m.Replaces || m.Level != level)
            continue;
        zip_int64_t i = zip_file_add(za, m.Name, zip_source_buffer(za, "old", 3, 0), 0);
        if (i < 0 || zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0) != 0)
            _exit(2);
    }
    if (zip_close(za) != 0)
        _exit(3);
    za = zip_open(archive.c_str(), 0, &err);
    Compressor* c = StartCompressor(level);
    std::deque<std::string> paths;
    size_t job = 0;
    for (const MethodCase& m : MethodCases) {
        if (m.Level != level)
            continue;
        paths.push_back(dir + "/" + m.Name);  // in place while the workers run
        std::ofstream(paths.back(), std::ios::binary) << MethodContent(m);
        AddJob(c, CompressJob{paths.back().c_str(), m.Size, 1000000000});
        zip_source_t* s = SourceOf(c, za, job++);
        zip_int64_t i = m.Replaces ? zip_name_locate(za, m.Name, 0) : zip_file_add(za, m.Name, s, 0);
        if (i < 0 || (m.Replaces && zip_file_replace(za, static_cast<zip_uint64_t>(i), s, 0) != 0))
            _exit(4);
        PlaceEntry(c, za, job - 1, static_cast<zip_uint64_t>(i));
        zip_file_set_dostime(za, static_cast<zip_uint64_t>(i), 0, 0x21, 0);  // then its stamp
    }
    EndJobs(c);
    if (zip_close(za) != 0)
        _exit(5);
    StopCompressor(c);
    za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (za == nullptr)
        _exit(6);
    for (const MethodCase& m : MethodCases) {
        if (m.Level != level)
            continue;
        zip_stat_t st;
        if (zip_stat(za, m.Name, 0, &st) != 0 || st.comp_method != m.Method)
            _exit(7);
        std::string got(m.Size + 1, '\0');
        zip_file_t* f = zip_fopen(za, m.Name, 0);
        zip_int64_t n = f ? zip_fread(f, &got[0], got.size()) : -1;
        if (n != static_cast<zip_int64_t>(m.Size) || got.substr(0, m.Size) != MethodContent(m))
            _exit(8);
        zip_fclose(f);
    }
    zip_discard(za);
}

void MethodsEarned(const std::string& dir)
{
    for (int level : {6, 0})
        MethodsEarnedAt(dir, level);
}

TEST(Compressor, EachEntryGetsTheMethodItsDataEarns)
{
    char dir[] = "/tmp/compressXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    EXPECT_EQ(InChild(MethodsEarned, dir), 0);
    std::string rm = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(rm.c_str()), 0);
}

// The threads of this process: /proc/self/task holds one entry for each.
int Threads()
{
    int n = 0;
    DIR* d = opendir("/proc/self/task");
    while (d != nullptr && readdir(d) != nullptr)
        ++n;
    if (d != nullptr)
        closedir(d);
    return n - 2;  // "." and ".."
}

// The workers a compressor starts when the process may run on the first `cpus`
// processors it now may: its exit status is the number of threads beside the caller's.
void WorkersOn(unsigned cpus)
{
    cpu_set_t allowed, fewer;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        _exit(100);
    CPU_ZERO(&fewer);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < static_cast<int>(cpus); ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &fewer);
            ++taken;
        }
    if (sched_setaffinity(0, sizeof fewer, &fewer) != 0)
        _exit(101);
    int before = Threads();
    Compressor* c = StartCompressor(6);
    int workers = Threads() - before;
    StopCompressor(c);
    _exit(workers);
}

TEST(Compressor, OneWorkerForEachProcessorTheProcessMayUse)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    unsigned most = static_cast<unsigned>(CPU_COUNT(&allowed));
    for (unsigned cpus : {1u, 2u, 3u}) {
        if (cpus > most)
            break;
        pid_t pid = fork();
        if (pid == 0)
            WorkersOn(cpus);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(cpus)) << cpus << " processors allowed";
    }
}

} // namespace
