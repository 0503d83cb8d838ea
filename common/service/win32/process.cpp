#include "process.h"

#include "text.h"
#include "widetext.h"

namespace {

constexpr DWORD LastDosCode = 255;

bool NeedsQuotes(const std::wstring& word)
{
    return word.empty() || word.find_first_of(L" \t\n\v\"") != std::wstring::npos;
}

} // namespace

std::wstring QuoteArgument(const std::wstring& word)
{
    if (!NeedsQuotes(word))
        return word;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a double quote: there each stands doubled.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring ChildCommandLine(const std::wstring& program, StrView tail)
{
    // The program's own name is read up to the next blank, or quotes, without escapes.
    std::wstring line = program.find_first_of(L" \t") == std::wstring::npos ? program : L"\"" + program + L"\"";
    uint8_t at = 0;
    for (StrView w; (w = NextWord(tail, at)).Len != 0;)
        line += L" " + QuoteArgument(WideText(w.Text, w.Len));
    return line;
}

ChildExit ChildExitOf(DWORD code)
{
    if (code <= LastDosCode)
        return {ChildEnd::Normal, static_cast<uint8_t>(code)};
    return {code == static_cast<DWORD>(STATUS_CONTROL_C_EXIT) ? ChildEnd::Break : ChildEnd::Critical, 0};
}

DWORD RunChild(const std::wstring& program, const std::wstring& commandLine, ChildExit& ended)
{
    std::wstring line = commandLine;  // CreateProcessW may write into it
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    // Handles are inherited so that a redirected standard handle reaches the child; the
    // back-end's own files are opened not inheritable.
    if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child))
        return GetLastError();
    CloseHandle(child.hThread);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    DWORD error = GetExitCodeProcess(child.hProcess, &code) ? 0 : GetLastError();
    CloseHandle(child.hProcess);
    if (error == 0)
        ended = ChildExitOf(code);
    return error;
}
