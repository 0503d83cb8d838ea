// REDATER's mask: NormalizeMask, NormalizeName and MatchMask on any word and any path.
// Input: the mask word, a NUL, the path (without a NUL the same text serves as both);
// each is cut to 255 characters.
#include <stdio.h>

#include <string>

#include "mask.h"
#include "parms.h"
#include "restamp.h"

namespace {

constexpr size_t Width = 12, NameWidth = 8;

#define CHECK(cond)                                                                 \
    do {                                                                            \
        if (!(cond)) {                                                              \
            fprintf(stderr, "invariant failed: %s\n  word [%s]\n  path [%s]\n", #cond, \
                    word.c_str(), path.c_str());                                    \
            __builtin_trap();                                                       \
        }                                                                           \
    } while (0)

StrView ViewOf(const std::string& s) { return StrView{s.data(), uint8_t(s.size())}; }
std::string Text(const ShortStr<12>& s) { return std::string(s.Text, s.Len); }

std::string MaskOf(const std::string& word) { return Text(NormalizeMask(ViewOf(word))); }
std::string Name(const std::string& path) { return Text(NormalizeName(ViewOf(path))); }

// What follows the last "\" or ":".
std::string AfterDir(const std::string& path)
{
    size_t sep = path.find_last_of("\\:");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// The 12-character form built directly: name up to the first dot, cut and padded to 8,
// then the extension with its dot, cut and padded to 4.
std::string ReferenceName(const std::string& path)
{
    std::string rest = AfterDir(path);
    size_t dot = rest.find('.');
    std::string name = rest.substr(0, dot).substr(0, NameWidth);
    std::string ext = dot == std::string::npos ? "" : rest.substr(dot).substr(0, 4);
    name.resize(NameWidth, ' ');
    ext.resize(4, ' ');
    return name + ext;
}

bool Matches(const std::string& mask, const std::string& path)
{
    Assign(Restamp.Mask, ViewOf(mask));
    DirEntry entry{};
    return MatchMask(ViewOf(path), entry);
}

// Both parts in their places: no dot, "\" or ":" in the name part; the extension part
// either starts with its dot or is all blanks.
bool WellFormed(const std::string& n)
{
    if (n.size() != Width || n.substr(0, NameWidth).find_first_of(".\\:") != std::string::npos)
        return false;
    std::string ext = n.substr(NameWidth);
    return ext.find_first_of("\\:") == std::string::npos && (ext[0] == '.' || ext == "    ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string word = input.substr(0, nul).substr(0, 255);
    std::string path = (nul == std::string::npos ? input : input.substr(nul + 1)).substr(0, 255);

    std::string mask = MaskOf(word);
    CHECK(WellFormed(mask));
    CHECK(mask.find_first_of("*abcdefghijklmnopqrstuvwxyz") == std::string::npos);
    CHECK(MaskOf(mask) == mask);                    // a normal form stays as it is
    CHECK(MaskOf(AfterDir(word)) == mask);          // the directory plays no part
    CHECK(MaskOf(Lower(word)) == mask);             // nor the letter case

    std::string name = Name(path);
    CHECK(WellFormed(name) && name == ReferenceName(path));

    // "?" takes any character at its place; every other character only itself.
    bool match = Matches(mask, path);
    bool expected = true;
    for (size_t i = 0; i < Width; ++i)
        expected = expected && (mask[i] == '?' || mask[i] == name[i]);
    CHECK(match == expected);

    // One more "?" never loses a match.
    std::string wider = mask;
    wider[size % Width] = '?';
    CHECK(!match || Matches(wider, path));

    // A plain upper-case name with a name part selects itself.
    std::string rest = AfterDir(path);
    if (!rest.empty() && rest[0] != '.' &&
        path.find_first_of("*?abcdefghijklmnopqrstuvwxyz") == std::string::npos)
        CHECK(Matches(MaskOf(path), path));
    return 0;
}
