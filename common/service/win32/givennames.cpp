// The DOS names a run has given in each directory (drive.h's NameDirTable and
// KeepGivenNames) on Windows: held in memory for the whole run. A name once given
// stays with its host name while that exists, and once that is gone it stays reserved,
// never given to another host name in the run (the same host name back takes it again).
// The programs a run starts read their directories afresh.
#include <string.h>

#include <algorithm>
#include <unordered_map>

#include "givennames.h"

#include "drive.h"

namespace {

std::unordered_map<std::string, DirTablePtr> Given;  // by host directory

bool SameNames(const DirTable& a, const DirTable& b)
{
    if (a.Host != b.Host || a.GoneHost.size() != 0)
        return false;
    for (size_t i = 0; i < a.Dos.size(); ++i)
        if (strcmp(a.Dos[i].Text, b.Dos[i].Text) != 0)
            return false;
    return true;
}

// The table of fresh's host names with the names given before kept, and those of the
// host names gone since reserved.
DirTablePtr Renamed(const DirTable& before, const DirTable& fresh)
{
    auto named = std::make_shared<DirTable>();
    named->Host = fresh.Host;
    named->Kind = fresh.Kind;
    std::vector<DosName> kept(fresh.Host.size());
    // Every host name that had a name, present or gone, in byte order.
    std::vector<std::pair<const std::string*, const DosName*>> had;
    for (size_t i = 0; i < before.Host.size(); ++i)
        had.emplace_back(&before.Host[i], &before.Dos[i]);
    for (size_t i = 0; i < before.GoneHost.size(); ++i)
        had.emplace_back(&before.GoneHost[i], &before.GoneDos[i]);
    std::sort(had.begin(), had.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    for (const auto& [host, dos] : had) {
        auto at = std::lower_bound(fresh.Host.begin(), fresh.Host.end(), *host);
        if (at != fresh.Host.end() && *at == *host) {
            kept[static_cast<size_t>(at - fresh.Host.begin())] = *dos;
        } else {
            named->GoneHost.push_back(*host);
            named->GoneDos.push_back(*dos);
        }
    }
    NameDirTable(*named, &kept);
    return named;
}

} // namespace

void NameDirTable(DirTable& table, const std::vector<DosName>* kept)
{
    table.Dos = AssignDosNames(table.Host, kept, &table.GoneDos);
    std::vector<uint32_t> order(table.Host.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return strcmp(table.Dos[a].Text, table.Dos[b].Text) < 0; });
    table.ByDos = std::move(order);
}

DirTablePtr KeepGivenNames(const std::string& hostDir, DirTablePtr table)
{
    DirTablePtr& before = Given[hostDir];
    if (before && !SameNames(*before, *table))
        table = Renamed(*before, *table);
    before = table;
    return table;
}

// For a new start: no names given yet.
void ForgetGivenNames() { Given.clear(); }
