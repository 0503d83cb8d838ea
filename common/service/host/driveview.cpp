/*
 * Lets callers holding std::string paths use the drive's StrView lookups; a path too long for the
 * drive is answered PathNotFound without a lookup.
 */
#include "driveview.h"

#include <strings.h>

#include "drive.h"
#include "names.h"

bool FitsDrivePath(const std::string& s, StrView& view)
{
    // Tested before the length is narrowed to eight bits, where 256 would become 0; on refusal
    // view is left untouched.
    if (s.size() > DrivePathMax)
        return false;
    view = StrView{s.data(), static_cast<uint8_t>(s.size())};
    return true;
}

DirPlace FindDriveDir(const std::string& path)
{
    StrView view;
    if (FitsDrivePath(path, view))
        return ResolveDir(view);
    DirPlace none;
    none.Status = PathNotFound;
    return none;
}

FilePlace FindDriveFile(const std::string& path)
{
    StrView view;
    if (FitsDrivePath(path, view))
        return ResolveFile(view);
    FilePlace none;
    none.Status = PathNotFound;
    return none;
}

uint16_t FindFirstOnDrive(const std::string& pattern, uint8_t attributes, DirEntry& entry)
{
    StrView view;
    return FitsDrivePath(pattern, view) ? DosFindFirst(view, attributes, entry) : static_cast<uint16_t>(PathNotFound);
}

std::string DrivePathOf(const std::string& hostPath) { return DosPathOf(hostPath); }

bool IsDosName(const std::string& name)
{
    DosName dos;
    // The size test runs first, so the cast cannot truncate; the comparison then refuses a name
    // whose parsed text differs in more than case.
    return name.size() <= 12 && ParseDosName(StrView{name.data(), static_cast<uint8_t>(name.size())}, dos)
           && strcasecmp(dos.Text, name.c_str()) == 0;
}
