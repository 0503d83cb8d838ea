// Host text on Windows: the Win32 API's wide strings (UTF-16) as the bytes the rest of
// the program holds, UTF-8 as on Linux, so that names sort, compare and print alike on
// both. An NTFS name is any sequence of 16-bit units, an unpaired surrogate among them;
// such a unit is kept as the three bytes UTF-8 gives its value (the "WTF-8" extension),
// so that every name read from a directory reaches the same file again.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

std::string HostText(const wchar_t* wide, size_t count);
std::string HostText(const std::wstring& wide);
// Host bytes as wide text; a byte that starts no character becomes U+FFFD.
std::wstring WideText(const char* text, size_t count);
std::wstring WideText(const std::string& text);

// One step of reading host bytes: what lies at text[at], and at moved past it (past one
// byte for Invalid, not at all for Cut).
enum class Utf8Step : uint8_t {
    Char,     // a character (or a lone surrogate), in code
    Invalid,  // a byte that starts no character
    Cut,      // the start of a character that the end of text cuts off
};
Utf8Step NextChar(const char* text, size_t count, size_t& at, uint32_t& code);
// Appends a character (or a lone surrogate) as its one or two UTF-16 units.
void AppendWide(std::wstring& wide, uint32_t code);
