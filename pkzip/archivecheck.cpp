#include "archivecheck.h"

#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "hostcalls.h"


namespace {

using Bytes = std::vector<unsigned char>;

uint64_t Le(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

bool ReadAt(int fd, uint64_t at, size_t len, Bytes& out)
{
    out.resize(len);
    size_t done = 0;
    while (done < len) {
        ssize_t n = ::ReadAt(fd, out.data() + done, len - done, at + done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

struct Entry {
    uint64_t Offset, CompSize, Size;
    uint32_t Crc, Stamp;  // the CRC-32, the DOS time and date
    uint16_t Flags, Method;
    std::string Name;
};

// The zip64 field's 64-bit values replace, in this order, the fields that are all ones.
void WideFields(const unsigned char* extra, size_t len, uint64_t* const* fields, int count)
{
    for (size_t x = 0; x + 4 <= len;) {
        size_t id = Le(extra + x, 2), size = Le(extra + x + 2, 2), at = x + 4;
        if (id == 1)
            for (int k = 0; k < count; ++k)
                if (*fields[k] == 0xFFFFFFFF && at + 8 <= x + 4 + size) {
                    *fields[k] = Le(extra + at, 8);
                    at += 8;
                }
        x += 4 + size;
    }
}

bool HasWideField(const unsigned char* extra, size_t len)
{
    for (size_t x = 0; x + 4 <= len; x += 4 + Le(extra + x + 2, 2))
        if (Le(extra + x, 2) == 1)
            return true;
    return false;
}

// The central directory as the end record at eocd names it, when it holds count entries.
bool ReadDirectory(int fd, uint64_t fileSize, const Bytes& tail, uint64_t tailAt, size_t eocd, uint64_t count,
                   uint64_t& cdOffset, std::vector<Entry>& entries)
{
    const unsigned char* e = tail.data() + eocd;
    uint64_t n = Le(e + 10, 2), size = Le(e + 12, 4);
    cdOffset = Le(e + 16, 4);
    // A field of all ones defers to the zip64 end record, where its locator is there.
    Bytes loc, end64;
    uint64_t at = tailAt + eocd;
    if ((n == 0xFFFF || size == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) && at >= 20
        && ReadAt(fd, at - 20, 20, loc) && Le(loc.data(), 4) == 0x07064b50
        && ReadAt(fd, Le(loc.data() + 8, 8), 56, end64) && Le(end64.data(), 4) == 0x06064b50) {
        n = Le(end64.data() + 32, 8);
        size = Le(end64.data() + 40, 8);
        cdOffset = Le(end64.data() + 48, 8);
    }
    Bytes cd;
    if (n != count || cdOffset > fileSize || size > fileSize - cdOffset
        || !ReadAt(fd, cdOffset, static_cast<size_t>(size), cd))
        return false;
    entries.clear();
    size_t p = 0;
    for (uint64_t i = 0; i < n; ++i) {
        if (p + 46 > cd.size() || Le(&cd[p], 4) != 0x02014b50)
            return false;
        size_t nameLen = Le(&cd[p + 28], 2), extraLen = Le(&cd[p + 30], 2), commentLen = Le(&cd[p + 32], 2);
        if (p + 46 + nameLen + extraLen + commentLen > cd.size())
            return false;
        Entry entry{Le(&cd[p + 42], 4), Le(&cd[p + 20], 4), Le(&cd[p + 24], 4),
                    static_cast<uint32_t>(Le(&cd[p + 16], 4)), static_cast<uint32_t>(Le(&cd[p + 12], 4)),
                    static_cast<uint16_t>(Le(&cd[p + 8], 2)), static_cast<uint16_t>(Le(&cd[p + 10], 2)),
                    std::string(cd.begin() + p + 46, cd.begin() + p + 46 + nameLen)};
        uint64_t* const wide[] = {&entry.Size, &entry.CompSize, &entry.Offset};
        WideFields(&cd[p + 46 + nameLen], extraLen, wide, 3);
        entries.push_back(std::move(entry));
        p += 46 + nameLen + extraLen + commentLen;
    }
    return true;
}

// The entries of the archive as the last end record that fits libzip's count names
// them; a fault when that is not the file's last end record, since other readers
// take the last one (an archive in the comment) for the archive's own.
std::string ReadEntries(int fd, uint64_t count, uint64_t& cdOffset, std::vector<Entry>& entries)
{
    uint64_t size = 0;
    if (!SizeOfOpen(fd, size))
        size = 0;
    uint64_t tailAt = size - std::min<uint64_t>(size, 22 + 0xFFFF);
    Bytes tail;
    if (size < 22 || !ReadAt(fd, tailAt, static_cast<size_t>(size - tailAt), tail))
        return "its central directory cannot be read";
    bool later = false;
    for (size_t i = tail.size() - 22 + 1; i-- > 0;) {
        if (Le(&tail[i], 4) != 0x06054b50)
            continue;
        if (ReadDirectory(fd, size, tail, tailAt, i, count, cdOffset, entries))
            return later ? "its comment holds another end record, which other readers take for its own" : "";
        later = true;
    }
    return "its central directory cannot be read";
}

// Whether an extra field is whole: each part's length within it, nothing left over
// but the zero bytes that align the data after it (zipalign's padding).
bool Whole(const unsigned char* extra, size_t len)
{
    size_t x = 0;
    while (x + 4 <= len)
        x += 4 + Le(extra + x + 2, 2);
    if (x > len)
        return false;
    for (; x < len; ++x)
        if (extra[x] != 0)
            return false;
    return true;
}

// The general-purpose flags both headers must share: all but bit 3, which says only
// that the local header's CRC and sizes wait for a descriptor after the data. The
// central header holds them in any case, and the local bit tells where the data ends.
// The others tell a reader how to take the entry (encrypted, compression options,
// UTF-8 name), and libzip writes the central ones into the new local header.
constexpr uint16_t SharedFlags = static_cast<uint16_t>(~0x0008u);

// Where the entry's bytes end (its local header, name, extra field, data and
// descriptor), or a fault: a local header that is not there or says otherwise than
// the central one. Sizes and CRC in a local header may wait for the descriptor.
std::string EntryEnd(int fd, const Entry& e, uint64_t limit, uint64_t& end)
{
    // One read for the usual header: the central name's length and a short extra field;
    // the central directory comes after the data, so the read stays within the file.
    Bytes local;
    size_t guess = static_cast<size_t>(std::min<uint64_t>(30 + e.Name.size() + 64, limit > e.Offset ? limit - e.Offset : 0));
    if (guess < 30 || !ReadAt(fd, e.Offset, guess, local) || Le(local.data(), 4) != 0x04034b50)
        return "the local header of entry " + e.Name + " is missing";
    size_t nameLen = Le(&local[26], 2), extraLen = Le(&local[28], 2);
    if (30 + nameLen + extraLen > local.size() && !ReadAt(fd, e.Offset, 30 + nameLen + extraLen, local))
        return "the local header of entry " + e.Name + " is cut short";
    const unsigned char* extra = local.data() + 30 + nameLen;
    Entry l{e.Offset, Le(&local[18], 4), Le(&local[22], 4), static_cast<uint32_t>(Le(&local[14], 4)),
            static_cast<uint32_t>(Le(&local[10], 4)), static_cast<uint16_t>(Le(&local[6], 2)),
            static_cast<uint16_t>(Le(&local[8], 2)), std::string(local.begin() + 30, local.begin() + 30 + nameLen)};
    if (!Whole(extra, extraLen))
        return "the local extra field of entry " + e.Name + " is malformed";
    uint64_t* const wide[] = {&l.Size, &l.CompSize};
    WideFields(extra, extraLen, wide, 2);
    bool later = (l.Flags & 8) != 0;
    if (l.Name != e.Name || l.Method != e.Method || l.Stamp != e.Stamp || ((l.Flags ^ e.Flags) & SharedFlags) != 0
        || (!later && (l.Crc != e.Crc || l.CompSize != e.CompSize || l.Size != e.Size)))
        return "the local and central headers of entry " + e.Name + " disagree";
    end = e.Offset + 30 + nameLen + extraLen + e.CompSize;
    if (later) {
        Bytes d;
        size_t len = static_cast<size_t>(std::min<uint64_t>(24, limit > end ? limit - end : 0));
        if (len < 12 || !ReadAt(fd, end, len, d))
            return "the data descriptor of entry " + e.Name + " is missing";
        size_t sig = Le(d.data(), 4) == 0x08074b50 ? 4 : 0;
        // 64-bit sizes where the local header has a zip64 field.
        end += sig + (HasWideField(extra, extraLen) ? 20 : 12);
    }
    return "";
}

std::string LayoutFault(int fd, zip_t* za)
{
    uint64_t count = static_cast<uint64_t>(zip_get_num_entries(za, 0)), cdOffset = 0;
    std::vector<Entry> entries;
    if (count == 0)
        return "";
    std::string fault = ReadEntries(fd, count, cdOffset, entries);
    if (!fault.empty())
        return fault;
    for (uint64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(za, i, ZIP_FL_ENC_RAW);
        if (entries[i].Name.empty())
            return "an entry has no name";
        // libzip takes a name from a Unicode path field and would store it so, without
        // the field, where the stored bytes told another story to a reader.
        if (name == nullptr || entries[i].Name != name)
            return "entry " + entries[i].Name + " has a Unicode path field that an update cannot keep";
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Offset < b.Offset; });
    uint64_t at = 0;
    for (const Entry& e : entries) {
        uint64_t end = 0;
        if (e.Offset != at)
            return e.Offset > at ? "its data has gaps no entry accounts for" : "its entries overlap";
        fault = EntryEnd(fd, e, cdOffset, end);
        if (!fault.empty())
            return fault;
        at = end;
    }
    if (at != cdOffset)
        return at < cdOffset ? "its data has gaps no entry accounts for" : "its entries overlap";
    return "";
}

} // namespace

std::string RewriteFault(zip_t* za, const std::string& hostPath)
{
    int fd = OpenToRead(hostPath, true);
    if (fd < 0)
        return "";  // unreadable now: libzip reports it when it reads the entries
    std::string fault = LayoutFault(fd, za);
    close(fd);
    return fault;
}
