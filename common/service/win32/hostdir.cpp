// The host-directory calls of the layer (backend.h) over one FindFirstFileExW pass
// (dirread.h): a directory is read whole when it is opened, with every entry's
// attributes, size and stamp.
#include <windows.h>

#include <algorithm>
#include <numeric>

#include "attributes.h"
#include "backend.h"
#include "dirread.h"
#include "longpath.h"
#include "widetext.h"

class HostDir {
public:
    std::vector<HostDirEntry> Entries;
};

namespace {

HostKind KindOf(uint8_t attr)
{
    if (attr & AttrDirectory)
        return HostKind::Directory;
    return (attr & AttrArchive) ? HostKind::File : HostKind::Other;  // attributes.h
}

} // namespace

uint16_t OpenHostDir(const std::string& hostDir, HostDir*& dir)
{
    CheckBreak();
    dir = nullptr;
    std::vector<HostDirEntry> entries;
    if (uint16_t status = ReadHostDir(hostDir, entries))
        return status;
    dir = new HostDir{std::move(entries)};
    return 0;
}

// Byte order of the host names, which is code point order: Linux's order of the same names.
bool ReadHostDir(HostDir& dir, std::vector<std::string>& names, std::vector<HostKind>& kinds)
{
    std::vector<size_t> order(dir.Entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return dir.Entries[a].Name < dir.Entries[b].Name; });
    names.clear();
    kinds.clear();
    for (size_t i : order) {
        names.push_back(dir.Entries[i].Name);
        kinds.push_back(KindOf(dir.Entries[i].Attr));
    }
    return true;
}

void CloseHostDir(HostDir* dir) { delete dir; }

HostKind HostKindOf(const std::string& hostPath)
{
    std::wstring path = LongPath(WideText(hostPath));
    DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? HostKind::Unknown : KindOf(DosAttributes(attributes));
}
