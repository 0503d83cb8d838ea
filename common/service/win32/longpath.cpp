#include "longpath.h"

#include <wchar.h>
#include <wctype.h>
#include <windows.h>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool HasDrive(const std::wstring& p) { return p.size() >= 2 && IsLetter(p[0]) && p[1] == L':'; }
bool StartsWith(const std::wstring& p, const wchar_t* prefix) { return p.compare(0, wcslen(prefix), prefix) == 0; }
// Already the API's own form: "\\?\" (or "\??\") and the device namespace "\\.\".
bool IsOwnForm(const std::wstring& p)
{
    return p.size() >= 4 && IsSeparator(p[0]) && (IsSeparator(p[1]) || p[1] == L'?')
           && (p[2] == L'?' || p[2] == L'.') && IsSeparator(p[3]);
}

// The drives' own form of a host path, "\C:\dir" or "\C:" for C:'s root: one tree
// of every drive, as the host layer's paths are (a name holds no colon, so no path
// from the root of a drive begins so).
bool IsDriveForm(const std::wstring& p)
{
    return p.size() >= 3 && IsSeparator(p[0]) && IsLetter(p[1]) && p[2] == L':' && (p.size() == 3 || IsSeparator(p[3]));
}

// An absolute path split into its root in the long form ("\\?\C:\" or
// "\\?\UNC\server\share\") and the rest; false when path is not absolute.
bool SplitAbsolute(std::wstring path, std::wstring& root, std::wstring& rest)
{
    if (IsDriveForm(path))
        path = path.substr(1) + (path.size() == 3 ? L"\\" : L"");
    if (StartsWith(path, L"\\\\?\\UNC\\"))
        path = L"\\\\" + path.substr(8);
    else if (IsOwnForm(path) && path[2] == L'?')
        path = path.substr(4);
    if (HasDrive(path) && path.size() >= 3 && IsSeparator(path[2])) {
        root = L"\\\\?\\" + path.substr(0, 2) + L"\\";
        root[4] = static_cast<wchar_t>(towupper(root[4]));
        rest = path.substr(3);
        return true;
    }
    if (path.size() < 3 || !IsSeparator(path[0]) || !IsSeparator(path[1]))
        return false;
    // \\server\share: two names, each at least one character.
    size_t server = 2, end = server;
    while (end < path.size() && !IsSeparator(path[end]))
        ++end;
    size_t share = end + 1, shareEnd = share;
    while (shareEnd < path.size() && !IsSeparator(path[shareEnd]))
        ++shareEnd;
    if (end == server || share >= path.size() || shareEnd == share)
        return false;
    root = L"\\\\?\\UNC\\" + path.substr(server, end - server) + L"\\" + path.substr(share, shareEnd - share) + L"\\";
    rest = shareEnd < path.size() ? path.substr(shareEnd + 1) : std::wstring();
    return true;
}

// root and the components of rest, without "." and empty ones, ".." taking one off.
std::wstring Join(const std::wstring& root, const std::wstring& rest)
{
    std::wstring out = root;
    size_t top = out.size();
    for (size_t at = 0; at <= rest.size();) {
        size_t end = at;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        std::wstring part = rest.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == L".")
            continue;
        if (part == L"..") {
            if (out.size() > top) {
                size_t cut = out.rfind(L'\\', out.size() - 2);  // before the last part
                out.resize(cut < top ? top : cut + 1);
            }
            continue;
        }
        out += part;
        out += L'\\';
    }
    if (out.size() > top)
        out.pop_back();  // the root alone keeps its separator
    return out;
}

// The current directory of a drive as the command prompt keeps it, or the process's own.
std::wstring FullPathOf(const wchar_t* name)
{
    DWORD n = GetFullPathNameW(name, 0, nullptr, nullptr);
    if (n == 0)
        return std::wstring();
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(name, n, &full[0], nullptr);
    full.resize(n);
    return full;
}

} // namespace

std::wstring LongPath(const std::wstring& path, const std::wstring& base)
{
    if (IsOwnForm(path))
        return path;
    std::wstring root, rest;
    if (SplitAbsolute(path, root, rest))
        return Join(root, rest);
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return std::wstring();  // a share without its name
    std::wstring baseRoot, baseRest;
    if (!SplitAbsolute(base, baseRoot, baseRest))
        return std::wstring();
    if (HasDrive(path)) {  // C:dir
        std::wstring drive = path.substr(0, 2);
        bool sameDrive = baseRoot.size() == 7 && towupper(baseRoot[4]) == towupper(drive[0]);
        if (!sameDrive)
            return Join(L"\\\\?\\" + drive + L"\\", path.substr(2));
        return Join(baseRoot, baseRest + L"\\" + path.substr(2));
    }
    if (!path.empty() && IsSeparator(path[0]))  // \dir
        return Join(baseRoot, path);
    return Join(baseRoot, baseRest + L"\\" + path);
}

std::wstring LongPath(const std::wstring& path)
{
    // "D:" alone is where the command prompt keeps D:'s current directory.
    std::wstring base = HasDrive(path) && !(path.size() >= 3 && IsSeparator(path[2]))
                        ? FullPathOf(path.substr(0, 2).c_str()) : FullPathOf(L".");
    return LongPath(path, base);
}
