#include "locate.h"

#include "dos.h"
#include "path.h"

namespace {

using DirText = ShortStr<DosDirMax>;  // the longest directory DOS accepts

constexpr const char* ProgramExtensions[] = {".COM", ".EXE", ".BAT"};

// Tries one directory; on a hit sets result. An empty directory is the root of the
// current drive. The search entry is the locator's own, so a walk in progress elsewhere
// keeps its search state.
void TryProgramDir(DirText dir, StrView baseName, Str& result)
{
    if (dir.Len == 0 || dir.Text[dir.Len - 1] != '\\')
        Append(dir, '\\');
    for (const char* ext : ProgramExtensions) {
        Str pattern;
        Assign(pattern, View(dir));
        Append(pattern, baseName);
        Append(pattern, ext);
        DirEntry entry;
        if (DosFindFirst(View(pattern), AttrAny, entry) == DosOk) {
            Assign(result, View(dir));
            Append(result, View(entry.Name));
            return;
        }
    }
}

}  // namespace

Str FindProgramOn(StrView name, StrView pathList)
{
    Str result;
    result.Len = 0;

    DirText current;
    DosGetCurrentDir(current);
    PathParts parts = SplitPath(name);
    DirText dir = parts.Dir.Len != 0 ? parts.Dir : current;
    TryProgramDir(dir, View(parts.Name), result);

    // Entries are taken character for character: no trimming, no case change. An empty
    // entry means the root; a ";" at the end adds no entry.
    uint8_t next = 0;
    while (result.Len == 0 && next < pathList.Len) {
        dir.Len = 0;
        for (; next < pathList.Len && pathList.Text[next] != ';'; ++next)
            Append(dir, pathList.Text[next]);
        if (next < pathList.Len)
            ++next;
        TryProgramDir(dir, View(parts.Name), result);
    }
    return result;
}

Str FindProgram(StrView name)
{
    Str path;
    DosGetEnv(View("PATH"), path);
    return FindProgramOn(name, View(path));
}
