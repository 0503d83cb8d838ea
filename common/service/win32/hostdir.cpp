// The host-directory calls of the layer (backend.h) over one FindFirstFileExW pass
// (dirread.h): a directory is read whole when it is opened, with every entry's
// attributes, size and stamp. The root of the layer's tree holds the drives
// (hostpath.h).
#include <windows.h>

#include <algorithm>

#include "attributes.h"
#include "filetime.h"
#include "hostdir.h"
#include "hostpath.h"
#include "longpath.h"
#include "widetext.h"

HostKind KindOfAttr(uint8_t attr)
{
    if (attr & AttrDirectory)
        return HostKind::Directory;
    return (attr & AttrArchive) ? HostKind::File : HostKind::Other;  // attributes.h
}

const HostDirEntry* HostDir::Find(const std::string& name) const
{
    auto at = std::lower_bound(Entries.begin(), Entries.end(), name,
                               [](const HostDirEntry& e, const std::string& n) { return e.Name < n; });
    return at != Entries.end() && at->Name == name ? &*at : nullptr;
}

namespace {

// The drives there are, each a directory "C:" with its root's stamp.
std::vector<HostDirEntry> Drives()
{
    std::vector<HostDirEntry> drives;
    DWORD present = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(present & (1u << i)))
            continue;
        wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', 0};
        WIN32_FILE_ATTRIBUTE_DATA data;
        PackedStamp time = GetFileAttributesExW(root, GetFileExInfoStandard, &data)
                           ? StampOfFileTime(data.ftLastWriteTime) : PackStamp({1980, 1, 1, 0, 0, 0});
        drives.push_back(HostDirEntry{std::string{char('A' + i), ':'}, AttrDirectory, 0, time});
    }
    return drives;
}

} // namespace

uint16_t OpenHostDir(const std::string& hostDir, HostDir*& dir)
{
    CheckBreak();
    dir = nullptr;
    std::vector<HostDirEntry> entries;
    if (IsDrivesRoot(hostDir))
        entries = Drives();
    else if (uint16_t status = ReadHostDir(hostDir, entries))
        return status;
    // Byte order of the host names, which is code point order: Linux's order of the
    // same names.
    std::sort(entries.begin(), entries.end(),
              [](const HostDirEntry& a, const HostDirEntry& b) { return a.Name < b.Name; });
    // Two entries of one name (Wine's U+FFFD for the bad bytes of Linux names that are
    // not UTF-8) cannot be told apart: every open of the name reaches the same file, so
    // listing both would back one up twice and the other never. The directory is
    // refused instead, and a walk names it.
    if (std::adjacent_find(entries.begin(), entries.end(), [](const HostDirEntry& a, const HostDirEntry& b) {
            return a.Name == b.Name;
        }) != entries.end())
        return InvalidData;
    dir = new HostDir{std::move(entries)};
    return 0;
}

bool ReadHostDir(HostDir& dir, std::vector<std::string>& names, std::vector<HostKind>& kinds)
{
    names.clear();
    kinds.clear();
    for (const HostDirEntry& e : dir.Entries) {
        names.push_back(e.Name);
        kinds.push_back(KindOfAttr(e.Attr));
    }
    return true;
}

void CloseHostDir(HostDir* dir) { delete dir; }

HostKind HostKindOf(const std::string& hostPath)
{
    if (IsDrivesRoot(hostPath))
        return HostKind::Directory;
    std::wstring path = LongPath(WideText(hostPath));
    DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? HostKind::Unknown : KindOfAttr(DosAttributes(attributes));
}
