#include "names.h"

#include <string.h>

#include "text.h"

namespace {

constexpr int NameMax = 8, ExtMax = 3;


// Characters of a DOS name besides letters and digits. Bytes from 80h on are refused
// too: host names are UTF-8, not a DOS code page, so they get an alias with "_".
bool IsNameChar(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Splits at the first dot and checks both parts. A typed name (cut) is read as DOS
// reads it: parts cut to 8 and 3, a final dot allowed; a host name must fit as it is.
bool ParseName(const char* text, size_t len, bool cut, DosName& name)
{
    size_t dot = 0;
    while (dot < len && text[dot] != '.')
        ++dot;
    size_t extLen = dot < len ? len - dot - 1 : 0;
    if (dot == 0 || (dot < len && extLen == 0 && !cut))
        return false;
    if (!cut && (dot > NameMax || extLen > ExtMax))
        return false;
    size_t out = 0;
    for (size_t i = 0; i < dot; ++i) {
        char c = UpCase(text[i]);
        if (!IsNameChar(c))
            return false;
        if (i < NameMax)
            name.Text[out++] = c;
    }
    if (extLen > 0) {
        name.Text[out++] = '.';
        for (size_t i = 0; i < extLen; ++i) {
            char c = UpCase(text[dot + 1 + i]);
            if (!IsNameChar(c))  // a second dot lands here
                return false;
            if (i < ExtMax)
                name.Text[out++] = c;
        }
    }
    name.Text[out] = 0;
    return true;
}

// The stem (at most 6 characters) and extension (at most 3) an alias is made of:
// leading dots go, the extension follows the last dot, blanks and further dots are
// dropped and every character a DOS name cannot hold becomes "_". The key is
// "STEM.EXT", which tells the aliases that share a run of numbers.
struct AliasParts {
    char Stem[7], Ext[4];
    DosName Key;
};

AliasParts AliasPartsOf(const std::string& host)
{
    size_t begin = host.find_first_not_of('.');
    if (begin == std::string::npos)
        begin = host.size();
    size_t dot = host.rfind('.');
    if (dot == std::string::npos || dot < begin)
        dot = host.size();
    auto take = [&](size_t a, size_t b, size_t max, char* part) {
        size_t n = 0;
        for (size_t i = a; i < b && n < max; ++i) {
            char c = UpCase(host[i]);
            if (c == ' ' || c == '.')
                continue;
            part[n++] = IsNameChar(c) ? c : '_';
        }
        part[n] = 0;
    };
    AliasParts parts;
    take(begin, dot, 6, parts.Stem);
    if (parts.Stem[0] == 0)
        strcpy(parts.Stem, "_");
    parts.Ext[0] = 0;
    if (dot < host.size())
        take(dot + 1, host.size(), ExtMax, parts.Ext);
    strcpy(parts.Key.Text, parts.Stem);
    strcat(parts.Key.Text, ".");
    strcat(parts.Key.Text, parts.Ext);
    return parts;
}

// The stem cut to leave room for "~n", the tail, the extension: FOO~12.TXT.
void MakeAlias(const AliasParts& parts, unsigned long n, DosName& alias)
{
    char digits[20];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    // From ~10000000 on no stem is left; past eight characters the number is cut
    // (no directory holds that many aliases of one stem, but the name must fit).
    size_t room = count + 1 < NameMax ? NameMax - 1 - count : 0;
    size_t keep = strlen(parts.Stem) < room ? strlen(parts.Stem) : room;
    char* out = alias.Text;
    memcpy(out, parts.Stem, keep);
    out += keep;
    *out++ = '~';
    while (count > 0 && out < alias.Text + NameMax)
        *out++ = digits[--count];
    if (parts.Ext[0] != 0) {
        *out++ = '.';
        strcpy(out, parts.Ext);
    } else {
        *out = 0;
    }
}

// DOS names of one directory with a number each, in an open-addressing table: no
// allocation per name, which a walk over a hundred thousand entries would feel.
class NameTable {
public:
    explicit NameTable(size_t most)
    {
        size_t size = 16;
        while (size < 2 * most)
            size *= 2;
        Slots.resize(size);
        Mask = size - 1;
    }

    // The number kept with a name; a name not there yet is added with 0, and added
    // (when given) tells whether that happened.
    unsigned long& At(const char* name, bool* added = nullptr)
    {
        size_t at = Hash(name) & Mask;
        while (Slots[at].Name.Text[0] != 0 && strcmp(Slots[at].Name.Text, name) != 0)
            at = (at + 1) & Mask;
        Slot& slot = Slots[at];
        if (added != nullptr)
            *added = slot.Name.Text[0] == 0;
        if (slot.Name.Text[0] == 0)
            strcpy(slot.Name.Text, name);
        return slot.Number;
    }

private:
    struct Slot {
        DosName Name = {};  // empty: a free slot
        unsigned long Number = 0;
    };
    std::vector<Slot> Slots;
    size_t Mask;

    static size_t Hash(const char* name)  // FNV-1a
    {
        size_t h = 2166136261u;
        for (; *name != 0; ++name)
            h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
        return h;
    }
};

} // namespace

bool ParseDosName(StrView typed, DosName& name)
{
    return ParseName(typed.Text, typed.Len, true, name);
}

std::vector<DosName> AssignDosNames(const std::vector<std::string>& hostNames,
                                    const std::vector<DosName>* kept,
                                    const std::vector<DosName>* reserved)
{
    std::vector<DosName> names(hostNames.size());
    std::vector<bool> valid(hostNames.size()), placed(hostNames.size());
    NameTable taken(hostNames.size() + (reserved != nullptr ? reserved->size() : 0));
    for (size_t i = 0; reserved != nullptr && i < reserved->size(); ++i)
        taken.At((*reserved)[i].Text);
    for (size_t i = 0; kept != nullptr && i < hostNames.size(); ++i) {
        placed[i] = (*kept)[i].Text[0] != 0;
        if (placed[i]) {
            names[i] = (*kept)[i];
            taken.At(names[i].Text);
        }
    }
    NameTable upperCount(hostNames.size());
    for (size_t i = 0; i < hostNames.size(); ++i) {
        const std::string& h = hostNames[i];
        valid[i] = !placed[i] && ParseName(h.data(), h.size(), false, names[i]);
        if (valid[i])
            ++upperCount.At(names[i].Text);
    }
    // Names that stand as they are come next, so that no alias can take one.
    for (size_t i = 0; i < hostNames.size(); ++i) {
        bool added = false;
        if (valid[i] && upperCount.At(names[i].Text) == 1)
            taken.At(names[i].Text, &added);
        valid[i] = added;  // a kept name already holds it
    }
    // Each stem and extension remembers its next number, so that a directory of many
    // similar long names costs one probe per name, not one per name before it.
    NameTable nextNumber(hostNames.size());
    for (size_t i = 0; i < hostNames.size(); ++i) {
        if (valid[i] || placed[i])
            continue;
        AliasParts parts = AliasPartsOf(hostNames[i]);
        unsigned long& n = nextNumber.At(parts.Key.Text);
        DosName& alias = names[i];
        bool added = false;
        do {
            MakeAlias(parts, ++n, alias);
            taken.At(alias.Text, &added);
        } while (!added);
    }
    return names;
}

bool ParsePattern(StrView pattern, FcbPattern& fcb)
{
    memset(fcb.Text, ' ', sizeof fcb.Text);
    int field = 0, at = 0, width = NameMax;
    bool star = false;
    for (uint8_t i = 0; i < pattern.Len; ++i) {
        char c = UpCase(pattern.Text[i]);
        if (c == '.') {
            if (field == 1)
                return false;
            field = 1, at = 0, width = ExtMax, star = false;
            continue;
        }
        if (star)
            continue;  // DOS ignores what follows a "*" in the same part
        if (c == '*') {
            for (; at < width; ++at)
                fcb.Text[field * NameMax + at] = '?';
            star = true;
            continue;
        }
        if (c != '?' && !IsNameChar(c))
            return false;
        if (at < width)
            fcb.Text[field * NameMax + at++] = c;
    }
    return pattern.Len > 0;
}

bool MatchPattern(const FcbPattern& fcb, const char* dosName)
{
    char form[11];
    memset(form, ' ', sizeof form);
    bool dots = strcmp(dosName, ".") == 0 || strcmp(dosName, "..") == 0;
    const char* dot = dots ? nullptr : strchr(dosName, '.');
    size_t nameLen = dot ? static_cast<size_t>(dot - dosName) : strlen(dosName);
    memcpy(form, dosName, nameLen);
    if (dot)
        memcpy(form + NameMax, dot + 1, strlen(dot + 1));
    for (int i = 0; i < 11; ++i)
        if (fcb.Text[i] != '?' && fcb.Text[i] != form[i])
            return false;
    return true;
}
