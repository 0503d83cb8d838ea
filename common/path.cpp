#include "path.h"

#include "dos.h"

uint8_t DirLength(StrView path)
{
    // From the end: a name is short, the directory before it may be long.
    uint8_t dirEnd = path.Len;
    while (dirEnd > 0 && path.Text[dirEnd - 1] != '\\' && path.Text[dirEnd - 1] != ':')
        --dirEnd;
    return dirEnd;
}

PathParts SplitPath(StrView path)
{
    uint8_t dirEnd = DirLength(path);
    StrView rest = Copy(path, dirEnd + 1, 255);
    uint8_t dot = Pos('.', rest);
    uint8_t nameLen = dot != 0 ? dot - 1 : rest.Len;

    PathParts parts;
    Assign(parts.Dir, Copy(path, 1, dirEnd));
    Assign(parts.Name, Copy(rest, 1, nameLen));
    Assign(parts.Ext, Copy(rest, nameLen + 1, 255));
    return parts;
}
