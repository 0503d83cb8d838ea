#include "path.h"

#include "dos.h"

namespace {

// A word ends at the first character at or below the space; there is no quoting.
bool IsSeparator(char c) { return uint8_t(c) <= ' '; }

// Word n (from 1) of the command tail, empty past the last; also counts the words.
struct WordScan {
    uint8_t Count;
    StrView Word;
};

WordScan ScanWords(const ShortStr<126>& tail, uint8_t n)
{
    WordScan scan{0, StrView{tail.Text, 0}};
    uint8_t i = 0;
    while (i < tail.Len) {
        while (i < tail.Len && IsSeparator(tail.Text[i]))
            ++i;
        if (i == tail.Len)
            break;
        uint8_t start = i;
        while (i < tail.Len && !IsSeparator(tail.Text[i]))
            ++i;
        if (++scan.Count == n)
            scan.Word = StrView{tail.Text + start, uint8_t(i - start)};
    }
    return scan;
}

}  // namespace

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
    ShortStr<126> tail;
    DosGetCommandTail(tail);
    return ScanWords(tail, 0).Count;
}

void ParamStr(uint8_t n, Str& word)
{
    ShortStr<126> tail;
    DosGetCommandTail(tail);
    Assign(word, ScanWords(tail, n).Word);
}
