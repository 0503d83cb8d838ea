#include "given.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

#include "hostio.h"

extern char** environ;

namespace {

// The last table of each directory read in this run: its host names and the DOS
// names they were given. Kept for the whole run, where the drive's cache lets tables
// go: a name given once must not change when its directory is read again.
std::unordered_map<std::string, DirTablePtr> Given;

constexpr char Variable[] = "DOSNAMES";
constexpr char FdName[] = "dosnames";       // what /proc shows of the descriptor
constexpr char Format[] = "DOSNAMES 1\n";   // the first bytes of what it holds

bool SameNames(const DirTable& a, const DirTable& b)
{
    if (a.Host != b.Host)
        return false;
    for (size_t i = 0; i < a.Dos.size(); ++i)
        if (strcmp(a.Dos[i].Text, b.Dos[i].Text) != 0)
            return false;
    return true;
}

// What the descriptor holds after Format: per directory its host path, the number of
// its names and each host name with its DOS name, every field ended by a NUL.
std::string Serialized()
{
    std::string out = Format;
    for (const auto& [dir, table] : Given) {
        out.append(dir).push_back(0);
        out.append(std::to_string(table->Host.size())).push_back(0);
        for (size_t i = 0; i < table->Host.size(); ++i) {
            out.append(table->Host[i]).push_back(0);
            out.append(table->Dos[i].Text).push_back(0);
        }
    }
    return out;
}

// Reads what Serialized wrote; false (and nothing taken) for anything else.
bool Take(const std::string& in)
{
    if (in.compare(0, sizeof Format - 1, Format) != 0)
        return false;
    size_t at = sizeof Format - 1;
    auto field = [&](std::string& to) {
        size_t end = in.find('\0', at);
        if (end == std::string::npos)
            return false;
        to.assign(in, at, end - at);
        at = end + 1;
        return true;
    };
    std::unordered_map<std::string, DirTablePtr> taken;
    std::string dir, count, dos;
    while (at < in.size()) {
        if (!field(dir) || !field(count))
            return false;
        char* end = nullptr;
        unsigned long n = strtoul(count.c_str(), &end, 10);
        if (end == count.c_str() || *end != 0 || n > in.size())
            return false;
        auto table = std::make_shared<DirTable>();
        table->Host.resize(n);
        table->Dos.resize(n);
        for (size_t i = 0; i < n; ++i) {
            if (!field(table->Host[i]) || !field(dos) || dos.empty() || dos.size() >= sizeof(DosName))
                return false;
            strcpy(table->Dos[i].Text, dos.c_str());
        }
        if (!std::is_sorted(table->Host.begin(), table->Host.end()))
            return false;
        taken[dir] = std::move(table);
    }
    Given = std::move(taken);
    return true;
}

// The descriptor DOSNAMES names, only when it is one that a run made for the purpose.
int HandedFd()
{
    const char* value = getenv(Variable);
    if (value == nullptr || *value == 0)
        return -1;
    char* end = nullptr;
    long fd = strtol(value, &end, 10);
    if (*end != 0 || fd < 0 || fd > INT_MAX)
        return -1;
    char link[64], target[64];
    snprintf(link, sizeof link, "/proc/self/fd/%ld", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return -1;
    target[n] = 0;
    std::string expected = std::string("/memfd:") + FdName;
    return strncmp(target, expected.c_str(), expected.size()) == 0 ? static_cast<int>(fd) : -1;
}

} // namespace

void NameDirTable(DirTable& table, const std::vector<DosName>* kept)
{
    table.Dos = AssignDosNames(table.Host, kept);
    table.ByDos.resize(table.Host.size());
    for (uint32_t i = 0; i < table.ByDos.size(); ++i)
        table.ByDos[i] = i;
    const DirTable& t = table;
    std::sort(table.ByDos.begin(), table.ByDos.end(),
              [&](uint32_t a, uint32_t b) { return strcmp(t.Dos[a].Text, t.Dos[b].Text) < 0; });
}

DirTablePtr KeepGivenNames(const std::string& hostDir, DirTablePtr table)
{
    DirTablePtr& before = Given[hostDir];
    if (before && !SameNames(*before, *table)) {
        // Both lists are in byte order: one pass pairs each host name with its name before.
        std::vector<DosName> kept(table->Host.size());
        size_t j = 0;
        for (size_t i = 0; i < kept.size(); ++i) {
            while (j < before->Host.size() && before->Host[j] < table->Host[i])
                ++j;
            if (j < before->Host.size() && before->Host[j] == table->Host[i])
                kept[i] = before->Dos[j];
        }
        auto given = std::make_shared<DirTable>();
        given->Host = table->Host;
        given->Type = table->Type;
        NameDirTable(*given, &kept);
        table = std::move(given);
    }
    before = table;
    return table;
}

void StartGivenNames()
{
    Given.clear();
    int fd = HandedFd();
    if (fd < 0)
        return;
    struct stat st;
    std::string in;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        in.resize(static_cast<size_t>(st.st_size));
        ssize_t n = pread(fd, &in[0], in.size(), 0);
        in.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    close(fd);
    unsetenv(Variable);  // this program hands its own to the programs it runs
    if (!Take(in))
        Given.clear();
}

NamesForChild::NamesForChild()
{
    std::string prefix = std::string(Variable) + '=';
    for (char** e = environ; *e != nullptr; ++e)
        if (strncmp(*e, prefix.c_str(), prefix.size()) != 0)
            Env.push_back(*e);
    Fd = memfd_create(FdName, 0);  // no close-on-exec: the child inherits it
    if (Fd >= 0) {
        std::string out = Serialized();
        size_t done = 0;
        while (done < out.size()) {
            ssize_t n = Retry([&] { return write(Fd, out.data() + done, out.size() - done); });
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        if (done == out.size()) {
            Entry = prefix + std::to_string(Fd);
            Env.push_back(&Entry[0]);
        }
    }
    Env.push_back(nullptr);
}

NamesForChild::~NamesForChild()
{
    if (Fd >= 0)
        close(Fd);
}
