#include "names.h"

#include <string.h>

#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int NameMax = 8, ExtMax = 3;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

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
        char c = Upper(text[i]);
        if (!IsNameChar(c))
            return false;
        if (i < NameMax)
            name.Text[out++] = c;
    }
    if (extLen > 0) {
        name.Text[out++] = '.';
        for (size_t i = 0; i < extLen; ++i) {
            char c = Upper(text[dot + 1 + i]);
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
// dropped and every character a DOS name cannot hold becomes "_".
void AliasParts(const std::string& host, std::string& stem, std::string& ext)
{
    size_t begin = host.find_first_not_of('.');
    if (begin == std::string::npos)
        begin = host.size();
    size_t dot = host.rfind('.');
    if (dot == std::string::npos || dot < begin)
        dot = host.size();
    auto take = [](const std::string& from, size_t a, size_t b, size_t max) {
        std::string part;
        for (size_t i = a; i < b && part.size() < max; ++i) {
            char c = Upper(from[i]);
            if (c == ' ' || c == '.')
                continue;
            part += IsNameChar(c) ? c : '_';
        }
        return part;
    };
    stem = take(host, begin, dot, 6);
    if (stem.empty())
        stem = "_";
    ext = dot < host.size() ? take(host, dot + 1, host.size(), ExtMax) : std::string();
}

} // namespace

bool ParseDosName(StrView typed, DosName& name)
{
    return ParseName(typed.Text, typed.Len, true, name);
}

std::vector<DosName> AssignDosNames(const std::vector<std::string>& hostNames)
{
    std::vector<DosName> names(hostNames.size());
    std::vector<bool> valid(hostNames.size());
    std::unordered_map<std::string, unsigned> upperCount;
    for (size_t i = 0; i < hostNames.size(); ++i) {
        const std::string& h = hostNames[i];
        valid[i] = ParseName(h.data(), h.size(), false, names[i]);
        if (valid[i])
            ++upperCount[names[i].Text];
    }
    // Names that stand as they are come first, so that no alias can take one.
    std::unordered_set<std::string> taken;
    for (size_t i = 0; i < hostNames.size(); ++i) {
        if (valid[i] && upperCount[names[i].Text] == 1)
            taken.insert(names[i].Text);
        else
            valid[i] = false;
    }
    // Each stem and extension remembers its next number, so that a directory of many
    // similar long names costs one probe per name, not one per name before it.
    std::unordered_map<std::string, unsigned long> nextNumber;
    std::string stem, ext;
    for (size_t i = 0; i < hostNames.size(); ++i) {
        if (valid[i])
            continue;
        AliasParts(hostNames[i], stem, ext);
        unsigned long& n = nextNumber[stem + '.' + ext];
        std::string alias;
        do {
            std::string tail = '~' + std::to_string(++n);
            size_t keep = NameMax - tail.size();
            alias = stem.substr(0, keep < stem.size() ? keep : stem.size()) + tail;
            if (!ext.empty())
                alias += '.' + ext;
        } while (!taken.insert(alias).second);
        memcpy(names[i].Text, alias.c_str(), alias.size() + 1);
    }
    return names;
}

bool ParsePattern(StrView pattern, FcbPattern& fcb)
{
    memset(fcb.Text, ' ', sizeof fcb.Text);
    int field = 0, at = 0, width = NameMax;
    bool star = false;
    for (uint8_t i = 0; i < pattern.Len; ++i) {
        char c = Upper(pattern.Text[i]);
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
