// Host paths on Windows in the layer's form (hostpath.h), which every call turns into
// the long form (longpath.h) itself. The real path of a directory is the one Windows
// resolves links and "." ".." in: GetFinalPathNameByHandleW.
#include "hostpath.h"

#include <windows.h>

#include "backend.h"
#include "longpath.h"
#include "widetext.h"

const char HostSeparator = '\\';
const char HostPathListSeparator = ';';

namespace {

// The system's own text for a Win32 error, without its closing period and line end.
std::string WhyOf(DWORD error)
{
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call allocate the text itself, which is why text is
    // passed by address and given back with LocalFree. IGNORE_INSERTS leaves placeholders such as
    // %1 as they stand, since there are no arguments to fill them.
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring why(text != nullptr ? text : L"", n);
    LocalFree(text);
    while (!why.empty() && (why.back() == L'\r' || why.back() == L'\n' || why.back() == L'.' || why.back() == L' '))
        why.pop_back();
    return why.empty() ? "Windows error " + std::to_string(error) : HostText(why);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

} // namespace

// Adds a separator only where dir does not end in one: "\" and "C:" give "\C:", "\C:" and "dir"
// give "\C:\dir". An empty dir counts as the root, so the result still begins with a separator.
std::string HostChild(const std::string& dir, const std::string& name)
{
    return !dir.empty() && IsSeparator(dir.back()) ? dir + name : dir + HostSeparator + name;
}

std::string LayerPath(const std::wstring& path)
{
    std::wstring plain = path;
    // The UNC prefix has to be tested first, because it also begins with the shorter "\\?\"
    // removed below.
    if (plain.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        return HostText(L"\\\\" + plain.substr(8));
    if (plain.compare(0, 4, L"\\\\?\\") == 0)
        plain = plain.substr(4);
    // Without a drive letter the path gets no leading separator, so a share already written
    // "\\server\share" passes unchanged.
    if (plain.size() < 2 || plain[1] != L':')
        return HostText(plain);
    if (plain.size() == 3)
        plain.pop_back();  // C:'s root is the directory "\C:"
    return HostText(L"\\" + plain);
}

std::string ShownPath(const std::string& hostPath)
{
    // The colon at index 2 tells "\C:..." from a share, whose third character belongs to the
    // server's name.
    bool drive = hostPath.size() >= 3 && IsSeparator(hostPath[0]) && hostPath[2] == ':';
    if (!drive)
        return hostPath;
    return hostPath.size() == 3 ? hostPath.substr(1) + HostSeparator : hostPath.substr(1);
}

bool IsDrivesRoot(const std::string& hostPath)
{
    return hostPath.empty() || (hostPath.size() == 1 && IsSeparator(hostPath[0]));
}

bool RealHostDir(const std::string& path, std::string& real, std::string& why)
{
    std::wstring wide = LongPath(WideText(path));
    if (wide.empty()) {
        why = WhyOf(ERROR_BAD_PATHNAME);
        return false;
    }
    // FILE_FLAG_BACKUP_SEMANTICS opens a directory; links on the way are followed, as
    // realpath follows them.
    HANDLE dir = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // WhyOf takes the error as an argument, so GetLastError is read before any other call can
    // replace it.
    if (dir == INVALID_HANDLE_VALUE) {
        why = WhyOf(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(dir, &final[0], static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
    // On success the result is the length without the closing null; when the buffer is too small
    // it is the size needed, so n at or above the buffer's size means a second call with more
    // room.
    if (n >= final.size()) {
        final.resize(n + 1);
        n = GetFinalPathNameByHandleW(dir, &final[0], static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
    }
    DWORD error = n == 0 || n >= final.size() ? GetLastError() : 0;
    // The open above succeeds for a plain file too, so the directory attribute decides. The error
    // is kept in a variable because CloseHandle comes before its use.
    if (error == 0 && (!GetFileInformationByHandle(dir, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)))
        error = ERROR_DIRECTORY;
    CloseHandle(dir);
    if (error != 0) {
        why = WhyOf(error);
        return false;
    }
    final.resize(n);
    real = LayerPath(final);
    return true;
}

bool HostWorkingDir(std::string& dir, std::string& why)
{
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring here(n, L'\0');
    n = GetCurrentDirectoryW(n, &here[0]);
    // The first call counts the closing null and the second does not, so a result that fills the
    // buffer means the directory's name grew in between.
    if (n == 0 || n >= here.size()) {
        why = WhyOf(GetLastError());
        return false;
    }
    here.resize(n);
    return RealHostDir(HostText(here), dir, why);
}

std::string OwnProgramDir()
{
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size()));
        if (n == 0)
            return std::string();
        // A path that does not fit is cut and the buffer's full size returned, so only a smaller n
        // is a whole path; otherwise the buffer doubles, 260 to 520 and on.
        if (n < self.size()) {
            self.resize(n);
            break;
        }
        self.resize(2 * self.size());
    }
    std::string own = LayerPath(self);
    size_t sep = own.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : own.substr(0, sep);
}
