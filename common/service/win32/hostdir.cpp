// The host-directory calls of the layer (backend.h) over one FindFirstFileExW pass
// (dirread.h): a directory is read whole when it is opened, with every entry's
// attributes, size and stamp.
#include <windows.h>

#include <algorithm>

#include "attributes.h"
#include "hostdir.h"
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

uint16_t OpenHostDir(const std::string& hostDir, HostDir*& dir)
{
    CheckBreak();
    dir = nullptr;
    std::vector<HostDirEntry> entries;
    if (uint16_t status = ReadHostDir(hostDir, entries))
        return status;
    // Byte order of the host names, which is code point order: Linux's order of the
    // same names.
    std::sort(entries.begin(), entries.end(),
              [](const HostDirEntry& a, const HostDirEntry& b) { return a.Name < b.Name; });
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
    std::wstring path = LongPath(WideText(hostPath));
    DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? HostKind::Unknown : KindOfAttr(DosAttributes(attributes));
}
