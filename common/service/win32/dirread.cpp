#include "dirread.h"

#include <windows.h>

#include "attributes.h"
#include "dos.h"
#include "filetime.h"
#include "longpath.h"
#include "status.h"
#include "widetext.h"

namespace {

bool IsDots(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

HostDirEntry EntryOf(const WIN32_FIND_DATAW& found)
{
    HostDirEntry entry;
    entry.Name = HostText(found.cFileName, wcslen(found.cFileName));
    entry.Attr = DosAttributes(found.dwFileAttributes);
    bool file = (entry.Attr & AttrArchive) != 0;  // neither a directory nor a link
    entry.Size = !file ? 0 : found.nFileSizeHigh != 0 ? 0xFFFFFFFF : found.nFileSizeLow;
    entry.Time = StampOfFileTime(found.ftLastWriteTime);
    return entry;
}

} // namespace

uint16_t ReadHostDir(const std::string& hostDir, std::vector<HostDirEntry>& entries)
{
    entries.clear();
    std::wstring dir = LongPath(WideText(hostDir));
    if (dir.empty())
        return PathNotFound;
    DWORD attributes = GetFileAttributesW(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();  // a directory that is not there is a path not found
        return error == ERROR_FILE_NOT_FOUND ? uint16_t(PathNotFound) : StatusOf(error);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return PathNotFound;
    // A drive's root is never a link of a tree (Wine shows its drives, links to Linux
    // directories, as reparse points).
    bool driveRoot = dir.size() == 7 && dir[5] == L':';  // "\\?\C:\"
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !driveRoot)
        return AccessDenied;
    std::wstring pattern = dir + (dir.back() == L'\\' ? L"*" : L"\\*");
    WIN32_FIND_DATAW found;
    // No short names asked for (the drive view makes its own aliases); large fetches.
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : StatusOf(error);  // no entry at all
    }
    do {
        if (!IsDots(found.cFileName))
            entries.push_back(EntryOf(found));
    } while (FindNextFileW(search, &found));
    DWORD error = GetLastError();
    FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : StatusOf(error);
}
