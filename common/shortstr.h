// Bounded 8-bit texts. Every text of the programs is a ShortStr<N>: a length byte and
// at most N characters. Storing a longer value keeps its first N characters; nothing
// here ever fails. Positions in the helpers below count from 1, as in the Pascal
// runtime whose conventions the core keeps on purpose (README.md beside this file).
#pragma once

#include <stddef.h>
#include <stdint.h>

template <uint8_t N>
struct ShortStr {
    uint8_t Len;
    char Text[N];
};

using Str = ShortStr<255>;

// A read-only window onto characters held elsewhere (a ShortStr, a literal).
struct StrView {
    const char* Text;
    uint8_t Len;
};

constexpr uint8_t ZLen(const char* z)
{
    uint8_t n = 0;
    while (z[n] != 0 && n < 255)
        ++n;
    return n;
}

constexpr StrView View(const char* z) { return StrView{z, ZLen(z)}; }
template <uint8_t N>
constexpr StrView View(const ShortStr<N>& s) { return StrView{s.Text, s.Len}; }

// Untyped workers; the templates below give them the capacity from the type.
void StrAssign(char* text, uint8_t& len, uint8_t cap, StrView v);
void StrAppend(char* text, uint8_t& len, uint8_t cap, StrView v);
void StrDelete(char* text, uint8_t& len, uint8_t index, uint8_t count);

template <uint8_t N>
void Assign(ShortStr<N>& s, StrView v) { StrAssign(s.Text, s.Len, N, v); }
template <uint8_t N>
void Assign(ShortStr<N>& s, const char* z) { StrAssign(s.Text, s.Len, N, View(z)); }
template <uint8_t N>
void Append(ShortStr<N>& s, StrView v) { StrAppend(s.Text, s.Len, N, v); }
template <uint8_t N>
void Append(ShortStr<N>& s, const char* z) { StrAppend(s.Text, s.Len, N, View(z)); }
// One character is stored in place: lines are padded and punctuated a character at a
// time, and a call with a block copy for each would cost more than the character.
template <uint8_t N>
void Append(ShortStr<N>& s, char c)
{
    if (s.Len < N)
        s.Text[s.Len++] = c;
}
// Removes count characters from position index on (fewer at the end of the text).
template <uint8_t N>
void Delete(ShortStr<N>& s, uint8_t index, uint8_t count) { StrDelete(s.Text, s.Len, index, count); }

// Position of the first occurrence of needle in hay, 0 when absent.
uint8_t Pos(StrView needle, StrView hay);
inline uint8_t Pos(char c, StrView hay) { return Pos(StrView{&c, 1}, hay); }
// The characters from position index on, at most count of them (empty past the end).
StrView Copy(StrView v, uint8_t index, uint8_t count);
bool Equal(StrView a, StrView b);
