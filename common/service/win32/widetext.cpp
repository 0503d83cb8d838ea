#include "widetext.h"

namespace {

constexpr uint32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u < 0xE000; }

} // namespace

Utf8Step NextChar(const char* text, size_t count, size_t& at, uint32_t& code)
{
    unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        code = lead;
        ++at;
        return Utf8Step::Char;
    }
    // The sequence length and the smallest value it may carry (no overlong forms).
    size_t length = lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                    : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    static constexpr uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (length == 0) {
        ++at;
        return Utf8Step::Invalid;
    }
    uint32_t value = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (at + i == count)
            return Utf8Step::Cut;
        unsigned char c = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(c)) {
            ++at;
            return Utf8Step::Invalid;
        }
        value = value << 6 | (c & 0x3F);
    }
    if (value < Least[length] || value > 0x10FFFF) {
        ++at;
        return Utf8Step::Invalid;
    }
    code = value;
    at += length;
    return Utf8Step::Char;
}

void AppendWide(std::wstring& wide, uint32_t code)
{
    if (code >= 0x10000) {
        wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
        wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        wide += static_cast<wchar_t>(code);
    }
}

std::string HostText(const wchar_t* wide, size_t count)
{
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t u = static_cast<uint16_t>(wide[i]);
        if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(static_cast<uint16_t>(wide[i + 1]))) {
            u = 0x10000 + ((u - 0xD800) << 10) + (static_cast<uint16_t>(wide[i + 1]) - 0xDC00);
            ++i;
        }
        AppendUtf8(out, u);
    }
    return out;
}

std::string HostText(const std::wstring& wide) { return HostText(wide.data(), wide.size()); }

std::wstring WideText(const char* text, size_t count)
{
    std::wstring out;
    out.reserve(count);
    for (size_t at = 0; at < count;) {
        uint32_t code = Replacement;
        Utf8Step step = NextChar(text, count, at, code);
        if (step != Utf8Step::Char)
            code = Replacement;
        if (step == Utf8Step::Cut)
            ++at;  // each byte of a cut character stands for itself
        AppendWide(out, code);
    }
    return out;
}

std::wstring WideText(const std::string& text) { return WideText(text.data(), text.size()); }
