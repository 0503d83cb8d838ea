#include "mask.h"

#include "console.h"
#include "path.h"
#include "restamp.h"
#include "text.h"

namespace {

constexpr uint8_t NameWidth = 8;
constexpr uint8_t ExtWidth = 4;  // the dot and three characters

template <uint8_t N>
void PadTo(ShortStr<N>& part, uint8_t width, char fill)
{
    while (part.Len < width)
        Append(part, fill);
}

// A "*" stands for the rest of its part: it and whatever follows become "?".
template <uint8_t N>
void WidenStar(ShortStr<N>& part, uint8_t width)
{
    uint8_t star = Pos('*', View(part));
    if (star == 0)
        return;
    part.Len = uint8_t(star - 1);
    PadTo(part, width, '?');
}

}  // namespace

ShortStr<12> NormalizeName(StrView path)
{
    // Made in place from the name alone, as SplitPath would part it (up to the first
    // "." and from it on): the walk asks for every file it finds, by its whole path.
    StrView name = Copy(path, uint8_t(DirLength(path) + 1), 255);
    ShortStr<12> result;
    result.Len = 0;
    uint8_t i = 0;
    for (; i < name.Len && name.Text[i] != '.'; ++i)
        if (result.Len < NameWidth)
            Append(result, name.Text[i]);
    PadTo(result, NameWidth, ' ');
    for (; i < name.Len && result.Len < NameWidth + ExtWidth; ++i)
        Append(result, name.Text[i]);
    PadTo(result, NameWidth + ExtWidth, ' ');
    return result;
}

ShortStr<12> NormalizeMask(StrView word)
{
    Str upper = UpperStr(word);
    PathParts parts = SplitPath(View(upper));
    if (parts.Name.Len == 0) {
        Assign(parts.Name, "*");
        Assign(parts.Ext, ".*");
    }
    WidenStar(parts.Name, NameWidth);
    WidenStar(parts.Ext, ExtWidth);
    Str joined;
    Assign(joined, View(parts.Name));
    Append(joined, View(parts.Ext));
    return NormalizeName(View(joined));
}

void TakeMask(StrView word)
{
    Assign(Restamp.Mask, View(NormalizeMask(word)));
    // The mask is matched against names only, in the directories the walk visits: a
    // drive or directory in it would silently stamp the files of the walk instead. A
    // switch given as the first word keeps its use; "/" separates no directory.
    Restamp.MaskNamesPlace = !(word.Len > 0 && word.Text[0] == '/') &&
                     (Pos(':', word) != 0 || Pos('\\', word) != 0);
}

void RefusePlacedMask(StrView)
{
    if (Restamp.MaskNamesPlace)
        RaiseError(ErrTooManyParms, "No drive or directory allowed in mask!");
}

bool MatchMask(StrView path, const DirEntry&)
{
    ShortStr<12> name = NormalizeName(path);
    const Str& mask = Restamp.Mask;
    if (mask.Len != name.Len)
        return false;
    for (uint8_t i = 0; i < mask.Len; ++i)
        if (mask.Text[i] != '?' && mask.Text[i] != name.Text[i])
            return false;
    return true;
}
