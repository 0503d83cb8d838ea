#include "shortstr.h"

void StrAssign(char* text, uint8_t& len, uint8_t cap, StrView v)
{
    uint8_t n = v.Len < cap ? v.Len : cap;
    // The source may overlap the destination (a copy of a part of itself).
    for (uint8_t i = 0; i < n; ++i)
        text[i] = v.Text[i];
    len = n;
}

void StrAppend(char* text, uint8_t& len, uint8_t cap, StrView v)
{
    // One block copy: the characters go past the current end, and a view of the text
    // itself (appending a copy of a part of it) lies before it, so the two never overlap.
    uint8_t room = uint8_t(cap - len);
    uint8_t n = v.Len < room ? v.Len : room;
    __builtin_memcpy(text + len, v.Text, n);
    len = uint8_t(len + n);
}

void StrDelete(char* text, uint8_t& len, uint8_t index, uint8_t count)
{
    if (index < 1 || index > len || count == 0)
        return;
    uint8_t from = index - 1;
    uint8_t left = len - from;
    if (count > left)
        count = left;
    for (uint8_t i = from; i + count < len; ++i)
        text[i] = text[i + count];
    len -= count;
}

uint8_t Pos(StrView needle, StrView hay)
{
    if (needle.Len == 0 || needle.Len > hay.Len)
        return 0;
    for (uint8_t i = 0; i + needle.Len <= hay.Len; ++i) {
        uint8_t k = 0;
        while (k < needle.Len && hay.Text[i + k] == needle.Text[k])
            ++k;
        if (k == needle.Len)
            return i + 1;
    }
    return 0;
}

StrView Copy(StrView v, uint8_t index, uint8_t count)
{
    if (index < 1 || index > v.Len)
        return StrView{v.Text, 0};
    uint8_t left = v.Len - (index - 1);
    return StrView{v.Text + index - 1, count < left ? count : left};
}

bool Equal(StrView a, StrView b)
{
    if (a.Len != b.Len)
        return false;
    for (uint8_t i = 0; i < a.Len; ++i)
        if (a.Text[i] != b.Text[i])
            return false;
    return true;
}
