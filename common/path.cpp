#include "path.h"

#include "dos.h"
#include "text.h"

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

uint8_t ParamCount()
{
    ShortStr<DosTailMax> tail;
    DosGetCommandTail(tail);
    uint8_t count = 0;
    for (uint8_t at = 0; NextWord(View(tail), at).Len != 0;)
        ++count;
    return count;
}

void ParamStr(uint8_t n, Str& word)
{
    ShortStr<DosTailMax> tail;
    DosGetCommandTail(tail);
    StrView w{tail.Text, 0};
    uint8_t at = 0;
    for (uint8_t i = 0; i < n; ++i)
        if ((w = NextWord(View(tail), at)).Len == 0)
            break;
    Assign(word, w);
}
