/*
 * Writes bytes to a standard handle, converting them only when the handle is a console.
 * WriteStandard makes that choice; for a console, ConsoleBytes decodes the UTF-8 and gathers
 * characters in a wide run, which AppendInPage puts into the output page. An unfinished character
 * waits in the caller's ConsoleCarry, so each stream needs its own, passed again on every write.
 * WriteAll then repeats the system call until all bytes are taken.
 */
#include "console.h"

#include "widetext.h"

namespace {

bool AllAscii(const char* data, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    return true;
}

// Wide text in codePage; no best fit, so that a missing letter shows as "?" alike on
// every Windows, not as a look-alike one version picks.
void AppendInPage(std::string& out, const std::wstring& wide, unsigned codePage)
{
    if (wide.empty())
        return;
    // The first call only measures; since the length is passed explicitly, n counts no closing
    // zero.
    int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                nullptr, 0, "?", nullptr);
    if (n <= 0) {  // a page Windows does not know: the bytes as UTF-8
        out += HostText(wide);
        return;
    }
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n));
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        &out[at], n, "?", nullptr);
}

bool WriteAll(HANDLE handle, const char* data, size_t count, bool console)
{
    while (count > 0) {
        DWORD chunk = count > 0x10000 ? 0x10000 : static_cast<DWORD>(count), done = 0;
        BOOL ok = console ? WriteConsoleA(handle, data, chunk, &done, nullptr)
                          : WriteFile(handle, data, chunk, &done, nullptr);
        if (!ok)
            return false;
        // Success with no progress would loop forever; error 0 lets the caller tell this from a
        // failed call.
        if (done == 0) {
            SetLastError(0);
            return false;
        }
        data += done;
        count -= done;
    }
    return true;
}

} // namespace

std::string ConsoleBytes(const char* data, size_t count, unsigned codePage, ConsoleCarry& carry)
{
    std::string text(carry.Bytes, carry.Len);
    text.append(data, count);
    // The held bytes are now in text, so they are dropped here, before the early return, or they
    // would be shown again.
    carry.Len = 0;
    if (codePage == CP_UTF8 || AllAscii(text.data(), text.size()))
        return text;
    std::string out;
    std::wstring run;  // characters not yet put into the page
    for (size_t at = 0; at < text.size();) {
        size_t from = at;
        uint32_t code = 0;
        Utf8Step step = NextChar(text.data(), text.size(), at, code);
        // With page 437, a write ending in C3h holds that byte; if the next begins with A9h, the
        // two together become 82h, the page's é.
        if (step == Utf8Step::Cut) {
            carry.Len = static_cast<uint8_t>(text.size() - from);
            text.copy(carry.Bytes, carry.Len, from);
            break;
        }
        if (step == Utf8Step::Invalid) {
            // The gathered run goes out first, so that the raw byte keeps its place in the text.
            AppendInPage(out, run, codePage);
            run.clear();
            out += text[from];
            continue;
        }
        if (code >= 0x10000) {  // no console's page holds one, nor shows two "?" for it
            AppendInPage(out, run, codePage);
            run.clear();
            out += '?';
            continue;
        }
        AppendWide(run, code);
    }
    AppendInPage(out, run, codePage);
    return out;
}

bool IsConsole(HANDLE handle)
{
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
}

bool WriteStandard(HANDLE handle, const char* data, size_t count, ConsoleCarry& carry)
{
    if (!IsConsole(handle))
        return WriteAll(handle, data, count, false);
    // When all the data is held back, shown is empty and WriteAll returns true without a system
    // call.
    std::string shown = ConsoleBytes(data, count, GetConsoleOutputCP(), carry);
    return WriteAll(handle, shown.data(), shown.size(), true);
}
