#include "path.h"

#include "dos.h"

PathParts SplitPath(StrView path)
{
    uint8_t dirEnd = 0;  // characters up to and including the last "\" or ":"
    for (uint8_t i = 0; i < path.Len; ++i)
        if (path.Text[i] == '\\' || path.Text[i] == ':')
            dirEnd = i + 1;
    StrView rest = Copy(path, dirEnd + 1, 255);
    uint8_t dot = Pos('.', rest);
    uint8_t nameLen = dot != 0 ? dot - 1 : rest.Len;

    PathParts parts;
    Assign(parts.Dir, Copy(path, 1, dirEnd));
    Assign(parts.Name, Copy(rest, 1, nameLen));
    Assign(parts.Ext, Copy(rest, nameLen + 1, 255));
    return parts;
}
