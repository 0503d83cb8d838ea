/*
 * Splits a wide command line into words in one pass from left to right. The first word follows the
 * program name's rule, the later ones the argument rule; both helpers append to the caller's
 * string and return where they stopped, a blank outside quotes or the final zero. An unclosed
 * quote therefore runs to the end of the line.
 */
#include "cmdline.h"

#include "widetext.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The program's name: its own rule, since a path ends in a backslash before no quote.
const wchar_t* ProgramName(const wchar_t* at, std::wstring& name)
{
    bool quoted = false;
    for (; *at != 0 && (quoted || !IsBlank(*at)); ++at) {
        if (*at == L'"')
            quoted = !quoted;
        else
            name += *at;
    }
    return at;
}

// Backslashes are counted first, since what follows decides their meaning: a\\\"b (three before
// the quote) gives a\"b, one backslash and a literal quote.
const wchar_t* Argument(const wchar_t* at, std::wstring& word)
{
    bool quoted = false;
    while (*at != 0 && (quoted || !IsBlank(*at))) {
        size_t backslashes = 0;
        while (*at == L'\\') {
            ++backslashes;
            ++at;
        }
        if (*at != L'"') {
            word.append(backslashes, L'\\');
            if (*at != 0 && (quoted || !IsBlank(*at)))
                word += *at++;
            continue;
        }
        word.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
            word += L'"';
        } else if (quoted && at[1] == L'"') {
            word += L'"';  // "" inside quotes: a quote, and the quotes go on
            ++at;
        } else {
            quoted = !quoted;
        }
        ++at;
    }
    return at;
}

} // namespace

std::vector<std::string> CommandLineWords(const wchar_t* line)
{
    std::vector<std::string> words;
    std::wstring word;
    const wchar_t* at = ProgramName(line, word);
    words.push_back(HostText(word));
    for (;;) {
        while (IsBlank(*at))
            ++at;
        if (*at == 0)
            return words;
        // Cleared before each word because Argument only appends; a bare "" still yields an empty
        // argument.
        word.clear();
        at = Argument(at, word);
        words.push_back(HostText(word));
    }
}
