#include "given.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <list>
#include <unordered_map>

#include "backend.h"

namespace {

// The names given in one directory: its last table while held in memory, and where the
// names file records them (Size 0: nowhere yet). Written: that record shows the table.
struct Given {
    DirTablePtr Table;
    uint64_t At = 0;
    uint64_t Size = 0;
    bool Written = false;
    std::list<std::pair<const std::string, Given>*>::iterator Held;  // while Table is set
};
using GivenIn = std::pair<const std::string, Given>;  // a directory's host path and names

// Every directory given names in this run, from the first one on: a name given once must
// not change when its directory is read again, however long after.
std::unordered_map<std::string, Given> Index;
// Those whose tables are held, the most recently given first. A table that leaves is
// written to the names file, so memory stays with what a walk is near to, as the
// drive's cache does, while the file grows with the run.
std::list<GivenIn*> HeldTables;
size_t HeldNames = 0;

// The names file (backend.h), made when a table first leaves memory or a program is
// run, or the one handed to this program, which it goes on writing.
uint64_t FileEnd = 0;
bool EndUnknown = false;  // a program run may have appended since
bool Torn = false;        // the file holds more than its records
// The records not yet written (at FileEnd) and the tables they hold, kept till then.
std::string Out;
std::vector<std::pair<GivenIn*, DirTablePtr>> Pending;
size_t PendingNames = 0;

constexpr char Format[] = "DOSNAMES 3\n";   // the first bytes of what it holds
constexpr size_t Block = 64 * 1024;         // the file is read and written in blocks
constexpr size_t FieldMax = 4096;           // no field is longer: a host path (Linux's PATH_MAX)
constexpr size_t SizeDigits = 12;           // a record's size, written with leading zeros

// The file holds after Format, per record: the directory's host path, the size of the
// rest, the number of its names and each host name with its DOS name, then the same for
// the host names gone, every field ended by a NUL. A later record of a directory stands
// for an earlier one.

class Reader {
public:
    Reader(uint64_t at, uint64_t end) : Pos(at), End(end) {}
    uint64_t At() const { return Pos + Cur; }
    bool AtEnd() const { return At() >= End; }
    void Skip(uint64_t n)
    {
        if (n <= Len - Cur)
            Cur += static_cast<size_t>(n);
        else {
            Pos = At() + n;
            Cur = Len = 0;
        }
    }
    // The next field, up to its NUL; false when there is none before End.
    bool Field(std::string& to)
    {
        to.clear();
        for (;;) {
            if (Cur == Len && !Fill())
                return false;
            const char* from = Buf + Cur;
            const char* nul = static_cast<const char*>(memchr(from, 0, Len - Cur));
            size_t n = nul != nullptr ? static_cast<size_t>(nul - from) : Len - Cur;
            if (to.size() + n > FieldMax)
                return false;
            to.append(from, n);
            Cur += n;
            if (nul != nullptr) {
                ++Cur;
                return true;
            }
        }
    }
    // A decimal field no greater than max.
    bool Number(uint64_t max, uint64_t& n)
    {
        std::string s;
        if (!Field(s) || s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
            return false;
        n = strtoull(s.c_str(), nullptr, 10);
        return n <= max;
    }

private:
    bool Fill()
    {
        Pos += Len;
        Cur = Len = 0;
        if (Pos >= End)
            return false;
        size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof Buf, End - Pos));
        int64_t n = ReadNamesFile(Buf, want, Pos);
        if (n <= 0)
            return false;
        Len = static_cast<size_t>(n);
        return true;
    }

    uint64_t Pos;  // where Buf starts in the file
    uint64_t End;
    size_t Cur = 0, Len = 0;
    char Buf[Block];
};

// The names of a table, those gone with them.
size_t NamesOf(const DirTable& t)
{
    return t.Host.size() + t.GoneHost.size();
}

bool SameNames(const DirTable& a, const DirTable& b)
{
    if (a.Host != b.Host)
        return false;
    for (size_t i = 0; i < a.Dos.size(); ++i)
        if (strcmp(a.Dos[i].Text, b.Dos[i].Text) != 0)
            return false;
    return true;
}

bool MakeFile()
{
    if (NamesFileOpen())
        return true;
    if (!MakeNamesFile())
        return false;
    FileEnd = sizeof Format - 1;
    if (WriteNamesFile(Format, FileEnd, 0) == static_cast<int64_t>(FileEnd))
        return true;
    CloseNamesFile();
    return false;
}

// Whether a record holds the names of table, read without building a table: a
// directory read again is most often as it was.
bool Matches(const Given& given, const DirTable& table)
{
    Reader r(given.At, given.At + given.Size);
    uint64_t n = 0;
    std::string field;
    if (!r.Number(given.Size, n) || n != table.Host.size())
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!r.Field(field) || field != table.Host[i] || !r.Field(field) || field != table.Dos[i].Text)
            return false;
    return r.Number(given.Size, n) && n == 0 && r.AtEnd();  // names gone come with Load
}

void Release(Given& given)
{
    HeldNames -= NamesOf(*given.Table);
    HeldTables.erase(given.Held);
    given.Table.reset();
}

void Hold(GivenIn& entry, DirTablePtr table)
{
    Given& given = entry.second;
    if (given.Table)
        Release(given);
    given.Table = std::move(table);
    HeldNames += NamesOf(*given.Table);
    HeldTables.push_front(&entry);
    given.Held = HeldTables.begin();
}

// Whether the file is there and FileEnd is its end.
bool Ready()
{
    int64_t size = 0;
    if (!MakeFile() || (EndUnknown && (size = NamesFileSize()) < 0))
        return false;
    if (EndUnknown)
        FileEnd = static_cast<uint64_t>(size);
    EndUnknown = false;
    return true;
}

// Appends the record of a directory's table to Out; it reaches the file with Flush.
bool Write(GivenIn& entry)
{
    if (!Ready())
        return false;
    Given& given = entry.second;
    const DirTable& t = *given.Table;
    // Each string brings its NUL along. The size, of fixed width, is filled in at the end.
    Out.append(entry.first.c_str(), entry.first.size() + 1);
    const size_t sizeAt = Out.size();
    Out.append(SizeDigits, '0').push_back(0);
    const size_t from = Out.size();
    auto names = [&](const std::vector<std::string>& host, const std::vector<DosName>& dos) {
        const std::string count = std::to_string(host.size());
        Out.append(count.c_str(), count.size() + 1);
        for (size_t i = 0; i < host.size(); ++i) {
            Out.append(host[i].c_str(), host[i].size() + 1);
            Out.append(dos[i].Text, strlen(dos[i].Text) + 1);
        }
    };
    names(t.Host, t.Dos);
    names(t.GoneHost, t.GoneDos);
    given.Size = Out.size() - from;
    for (size_t at = sizeAt + SizeDigits, n = given.Size; at > sizeAt; n /= 10)
        Out[--at] = static_cast<char>('0' + n % 10);
    given.At = FileEnd + from;
    given.Written = true;
    Pending.emplace_back(&entry, given.Table);
    PendingNames += NamesOf(t);
    return true;
}

// Writes Out to the file; when that fails, the tables of its records are held again.
bool Flush()
{
    bool ok = Ready();  // true already when Out holds a record
    for (size_t done = 0; ok && done < Out.size();) {
        int64_t n = WriteNamesFile(Out.data() + done, Out.size() - done, FileEnd + done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    if (ok)
        FileEnd += Out.size();
    else if (NamesFileOpen() && !CutNamesFile(FileEnd))
        Torn = true;  // what these records left stays past the last: no program takes it
    auto pending = std::move(Pending);
    Pending.clear();
    PendingNames = 0;
    Out.clear();
    for (auto& [entry, table] : pending)
        if (!ok) {
            entry->second.Size = 0;
            entry->second.Written = false;
            Hold(*entry, table);
        }
    return ok;
}

// The names a record holds; null when it does not hold a table in the file's format.
DirTablePtr Load(const Given& given)
{
    Reader r(given.At, given.At + given.Size);
    auto names = [&](std::vector<std::string>& host, std::vector<DosName>& dos) {
        uint64_t n = 0;
        if (!r.Number(given.Size, n))
            return false;
        host.resize(n);
        dos.resize(n);
        std::string name;
        for (size_t i = 0; i < n; ++i) {
            if (!r.Field(host[i]) || !r.Field(name) || name.empty() || name.size() >= sizeof(DosName))
                return false;
            strcpy(dos[i].Text, name.c_str());
        }
        return std::is_sorted(host.begin(), host.end());
    };
    auto table = std::make_shared<DirTable>();
    if (!names(table->Host, table->Dos) || !names(table->GoneHost, table->GoneDos) || !r.AtEnd())
        return nullptr;
    return table;
}

// Lets the tables held the longest go until the bound is kept; the newest stays.
void KeepBound()
{
    while (HeldTables.size() > 1 &&
           (HeldTables.size() > GivenTableLimit || HeldNames + PendingNames > GivenNameLimit)) {
        GivenIn& oldest = *HeldTables.back();
        if (!oldest.second.Written && !Write(oldest))
            return;  // held, then: a name given must not be lost
        Release(oldest.second);
        // Flushed in blocks; a table waits in Pending till then, so its names are not lost.
        if ((Out.size() >= Block || PendingNames > GivenNameLimit / 2) && !Flush())
            return;
    }
}

// The index of the records in the file handed over; false when it is not in the format.
bool TakeIndex(uint64_t& end)
{
    int64_t size = NamesFileSize();
    if (size < 0)
        return false;
    end = static_cast<uint64_t>(size);
    char head[sizeof Format - 1];
    if (ReadNamesFile(head, sizeof head, 0) != sizeof head || memcmp(head, Format, sizeof head) != 0)
        return false;
    Reader r(sizeof head, end);
    std::string dir;
    while (!r.AtEnd()) {
        uint64_t size = 0;
        if (!r.Field(dir) || dir.empty() || !r.Number(end - r.At(), size))
            return false;
        Given& given = Index[dir];
        given.At = r.At();
        given.Size = size;
        given.Written = true;
        r.Skip(size);
    }
    return r.At() == end;
}

// Pairs each host name of now with the name it had before, live or gone (kept), and
// records in now those of before whose host names are gone.
void KeepNames(const DirTable& before, DirTable& now, std::vector<DosName>& kept)
{
    std::vector<std::pair<std::string, DosName>> gone;
    // Every list is in byte order: one pass over each pairs them.
    auto pair = [&](const std::vector<std::string>& host, const std::vector<DosName>& dos) {
        size_t i = 0;
        for (size_t j = 0; j < host.size(); ++j) {
            while (i < now.Host.size() && now.Host[i] < host[j])
                ++i;
            if (i < now.Host.size() && now.Host[i] == host[j])
                kept[i] = dos[j];
            else
                gone.emplace_back(host[j], dos[j]);
        }
    };
    pair(before.Host, before.Dos);
    pair(before.GoneHost, before.GoneDos);
    std::sort(gone.begin(), gone.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [host, dos] : gone) {
        now.GoneHost.push_back(std::move(host));
        now.GoneDos.push_back(dos);
    }
}

void Forget()
{
    Index.clear();
    HeldTables.clear();
    HeldNames = 0;
    Out.clear();
    Pending.clear();
    PendingNames = 0;
    if (NamesFileOpen())
        CloseNamesFile();
    EndUnknown = false;
    Torn = false;
}

} // namespace

void NameDirTable(DirTable& table, const std::vector<DosName>* kept)
{
    table.Dos = AssignDosNames(table.Host, kept, &table.GoneDos);
    table.ByDos.resize(table.Host.size());
    for (uint32_t i = 0; i < table.ByDos.size(); ++i)
        table.ByDos[i] = i;
    const DirTable& t = table;
    std::sort(table.ByDos.begin(), table.ByDos.end(),
              [&](uint32_t a, uint32_t b) { return strcmp(t.Dos[a].Text, t.Dos[b].Text) < 0; });
}

DirTablePtr KeepGivenNames(const std::string& hostDir, DirTablePtr table)
{
    GivenIn& entry = *Index.try_emplace(hostDir).first;
    Given& given = entry.second;
    if (!given.Table && given.Size != 0 && given.At >= FileEnd)
        Flush();  // its record waits in Out; if that cannot be written, it is held again
    DirTablePtr before = given.Table;
    bool same = true, recorded = before || given.Size != 0;
    if (before)
        same = SameNames(*before, *table);
    else if (given.Size != 0 && !Matches(given, *table)) {
        before = Load(given);
        same = !before || SameNames(*before, *table);
        recorded = before != nullptr;  // a record out of order is as none
    }
    if (!same) {
        auto named = std::make_shared<DirTable>();
        named->Host = table->Host;
        named->Kind = table->Kind;
        std::vector<DosName> kept(table->Host.size());
        KeepNames(*before, *named, kept);
        NameDirTable(*named, &kept);
        table = std::move(named);
    } else if (before && !before->GoneHost.empty()) {
        auto named = std::make_shared<DirTable>(*table);
        named->GoneHost = before->GoneHost;
        named->GoneDos = before->GoneDos;
        table = std::move(named);
    }
    given.Written = given.Written && recorded && same;
    Hold(entry, table);
    KeepBound();
    return table;
}

size_t GivenNamesHeld()
{
    return HeldNames + PendingNames;
}

void StartGivenNames()
{
    Forget();
    if (!TakeHandedNamesFile())
        return;
    if (!TakeIndex(FileEnd)) {
        Index.clear();
        CloseNamesFile();
    }
}

bool HandNamesOver()
{
    // The tables held go to the file too (and stay held): the child reads only the file.
    bool written = true;
    for (GivenIn* held : HeldTables)
        if (written && !held->second.Written)
            written = Write(*held);
    written = Flush() && written && !Torn;
    EndUnknown = true;
    return written;
}
