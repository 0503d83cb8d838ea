// The archiver's host calls on Windows (hostcalls.h), over the wide-character API: every
// path is host text (UTF-8) made wide and long (\\?\) by the Win32 modules, so that
// names past MAX_PATH and names such as CON inside a tree are files like any other.
#include "hostcalls.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <atomic>

#include "breaks.h"
#include "cmdline.h"
#include "hostpath.h"
#include "longpath.h"
#include "stop.h"
#include "widetext.h"

namespace {

// Seconds from 1601 (FILETIME's start) to 1970 (time_t's).
constexpr uint64_t EpochGap = 11644473600ull;
// A FILETIME counts units of 100 ns, ten million to the second.
constexpr uint64_t TicksPerSecond = 10000000ull;

std::wstring Wide(const std::string& hostPath) { return LongPath(WideText(hostPath)); }

// errno for the Win32 error of a failed call, for the messages strerror gives.
void SetErrno(DWORD error)
{
    // Several Win32 codes share one errno, and a code not listed becomes EIO; a caller can tell
    // apart only the cases named here.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CANT_ACCESS_FILE:
        errno = EACCES;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    case ERROR_WRITE_PROTECT:
        errno = EROFS;
        break;
    default:
        errno = EIO;
    }
}

// The handle still belongs to the descriptor: close the descriptor, not the handle.
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A descriptor over a handle just opened; -1 (errno set) when either fails.
int DescriptorOf(HANDLE h, int flags)
{
    // Takes over the handle: after success, closing the descriptor closes it too, and when no
    // descriptor can be made it is closed here. The error must be read before another Win32 call
    // can replace it.
    if (h == INVALID_HANDLE_VALUE) {
        SetErrno(GetLastError());
        return -1;
    }
    // Without _O_BINARY, read would turn CR LF into LF and stop at a Ctrl-Z byte.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

// Data to read may still be written or renamed by others, as on Linux.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Carries a 64-bit offset in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1. On a
// handle opened without FILE_FLAG_OVERLAPPED the call still waits for its end, but it moves the
// file position, which pread and pwrite do not.
OVERLAPPED At(uint64_t at)
{
    OVERLAPPED o = {};
    o.Offset = static_cast<DWORD>(at);
    o.OffsetHigh = static_cast<DWORD>(at >> 32);
    return o;
}

FILETIME FileTimeOf(time_t t)
{
    // Time 0 gives 11644473600 * 10000000 ticks. A time before 1970 wraps as unsigned and the sum
    // wraps back, so -1 gives one second less than the gap, as it should.
    uint64_t ticks = (static_cast<uint64_t>(t) + EpochGap) * TicksPerSecond;
    FILETIME f;
    f.dwLowDateTime = static_cast<DWORD>(ticks);
    f.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return f;
}

time_t TimeOf(const FILETIME& f)
{
    uint64_t ticks = (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    // The division drops the fraction of a second, so a stamp that goes through time_t and back
    // comes out at the whole second.
    return static_cast<time_t>(ticks / TicksPerSecond - EpochGap);
}

// Sets the access and modification times of a file by its path.
bool SetTimes(const std::string& hostPath, time_t accessed, time_t modified)
{
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory. Asking only for the
    // right to write attributes lets a read-only file be stamped too.
    HANDLE h = CreateFileW(Wide(hostPath).c_str(), FILE_WRITE_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetErrno(GetLastError());
        return false;
    }
    FILETIME a = FileTimeOf(accessed), m = FileTimeOf(modified);
    // The null pointer leaves the creation time as it is. A failure's code is read before
    // CloseHandle, which could change it.
    bool set = SetFileTime(h, nullptr, &a, &m);
    if (!set)
        SetErrno(GetLastError());
    CloseHandle(h);
    return set;
}

void (*StopHandler)() = nullptr;
// Set by a stop, so that a read of the console under way gives up (CancelIoEx).
std::atomic<HANDLE> ReadingFrom{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    // FALSE passes the event on to the next handler, in the end the system's own, which ends the
    // process; TRUE says it is dealt with.
    if (!NoteConsoleEvent(event))
        return FALSE;
    StopHandler();
    return TRUE;
}

} // namespace

std::vector<std::string> StartOnHost(int, char**)
{
    // The arguments of main are in the process's code page and could lose characters of a name, so
    // the words come from the wide command line instead.
    std::vector<std::string> words = CommandLineWords(GetCommandLineW());
    if (words.empty())
        words.push_back("PKZIP.EXE");
    // With no separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // word; "C:\BIN\PKZIP.EXE" leaves "PKZIP.EXE".
    words[0] = words[0].substr(words[0].find_last_of("\\/:") + 1);
    // Standard output and standard error get "\n" as written, not as CR LF.
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    return words;
}

int OpenToRead(const std::string& hostPath, bool followLinks)
{
    // With FILE_FLAG_OPEN_REPARSE_POINT a link is opened itself, not its target, so that the check
    // below can see it. A directory does not open without FILE_FLAG_BACKUP_SEMANTICS and ends as
    // EACCES.
    DWORD flags = FILE_FLAG_SEQUENTIAL_SCAN | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE h = CreateFileW(Wide(hostPath).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE && !followLinks) {
        FILE_ATTRIBUTE_TAG_INFO tag;
        // Asked of the open handle, not of the path, so the answer is about the very file that
        // would be read.
        if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            CloseHandle(h);
            errno = ELOOP;  // as O_NOFOLLOW refuses a link
            return -1;
        }
    }
    return DescriptorOf(h, _O_RDONLY);
}

ssize_t ReadAt(int fd, void* data, size_t len, uint64_t at)
{
    OVERLAPPED o = At(at);
    DWORD got = 0;
    // ReadFile takes a 32-bit count: a len of 4 GiB would be cut to 0 and look like the end of the
    // file. At most 1 GiB is asked for at a time, so a caller must go on after a short count.
    DWORD ask = len > 0x40000000u ? 0x40000000u : static_cast<DWORD>(len);
    if (!ReadFile(HandleOf(fd), data, ask, &got, &o)) {
        DWORD error = GetLastError();
        // A read that starts at or past the end fails with this code; it becomes 0, as pread
        // returns.
        if (error == ERROR_HANDLE_EOF)
            return 0;
        SetErrno(error);
        return -1;
    }
    return static_cast<ssize_t>(got);
}

ssize_t WriteAt(int fd, const void* data, size_t len, uint64_t at)
{
    OVERLAPPED o = At(at);
    DWORD put = 0;
    // Capped as in ReadAt: a write of 3 GiB puts at most 1 GiB and returns that count.
    DWORD ask = len > 0x40000000u ? 0x40000000u : static_cast<DWORD>(len);
    if (!WriteFile(HandleOf(fd), data, ask, &put, &o)) {
        SetErrno(GetLastError());
        return -1;
    }
    return static_cast<ssize_t>(put);
}

int CreateBeside(const std::string& hostPath, std::string& temp)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The process ID in the upper half gives two processes started in the same tick different
    // names.
    uint64_t seed = GetTickCount64() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
    for (int tries = 0; tries < 100; ++tries) {
        std::string name = hostPath + ".";
        for (int i = 0; i < 6; ++i) {
            // The low bits of such a generator repeat after few steps, so the letter comes from
            // the bits above 33. The array's size less its closing zero is 62, the number of
            // letters.
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            name += letters[(seed >> 33) % (sizeof letters - 1)];
        }
        // CREATE_NEW tests for the name and makes the file in one step, so no existing file is
        // opened or emptied. FILE_SHARE_DELETE lets ReplaceByTemp rename the file while this
        // descriptor is open.
        HANDLE h = CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name already taken is worth another try; any other failure returns at once, with
        // temp untouched.
        if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
            continue;
        int fd = DescriptorOf(h, _O_RDWR);
        if (fd >= 0)
            temp = name;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

bool SyncFile(int fd)
{
    if (FlushFileBuffers(HandleOf(fd)))
        return true;
    SetErrno(GetLastError());
    return false;
}

int ReplaceByTemp(const std::string& temp, const std::string& hostPath, int& reading)
{
    // Closed before the move, since Windows can refuse to replace a file that is open. The
    // descriptor is gone and set to -1 even when the move then fails, unlike on Linux, where a
    // failed rename leaves it open.
    if (reading >= 0)
        close(reading);
    reading = -1;
    // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk, the part that syncing the
    // directory plays on Linux.
    if (MoveFileExW(Wide(temp).c_str(), Wide(hostPath).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    SetErrno(GetLastError());
    return errno;
}

void KeepModeAndOwner(int, const std::string&) {}

bool RemoveFile(const std::string& hostPath)
{
    if (DeleteFileW(Wide(hostPath).c_str()))
        return true;
    SetErrno(GetLastError());
    return false;
}

bool ReadHostFile(const std::string& hostPath, std::string& text)
{
    int fd = OpenToRead(hostPath, true);
    if (fd < 0)
        return false;
    // Cleared only after the open, so a file that can't be opened leaves text as it was; a read
    // that fails midway leaves the part read so far.
    text.clear();
    char block[65536];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) > 0)
        text.append(block, static_cast<size_t>(n));
    close(fd);
    return n == 0;
}

bool SizeOfOpen(int fd, uint64_t& size)
{
    LARGE_INTEGER n;
    if (!GetFileSizeEx(HandleOf(fd), &n)) {
        SetErrno(GetLastError());
        return false;
    }
    size = static_cast<uint64_t>(n.QuadPart);
    return true;
}

std::string LinkTarget(const std::string& path) { return path; }

bool FileSizeAndTime(const std::string& hostPath, uint64_t& size, time_t& mtime)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(hostPath).c_str(), GetFileExInfoStandard, &data)) {
        SetErrno(GetLastError());
        return false;
    }
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    mtime = TimeOf(data.ftLastWriteTime);
    return true;
}

bool SetFileStamp(const std::string& hostPath, time_t t) { return SetTimes(hostPath, t, t); }

bool EntryStat(const std::string& hostPath, struct stat& st, bool followLinks)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(hostPath).c_str(), GetFileExInfoStandard, &data)) {
        SetErrno(GetLastError());
        return false;
    }
    // The device and inode numbers stay 0, which is why KeyOf asks the file itself and ignores the
    // struct stat.
    st = {};
    DWORD a = data.dwFileAttributes;
    // The order matters: a link to a directory carries both attributes and must be caught first.
    // Mode 0 is neither a regular file nor a directory. The read-only attribute is looked at for
    // files only.
    st.st_mode = (a & FILE_ATTRIBUTE_REPARSE_POINT) && !followLinks ? 0
                 : (a & FILE_ATTRIBUTE_DIRECTORY)                    ? S_IFDIR | 0755
                 : (a & FILE_ATTRIBUTE_READONLY)                     ? S_IFREG | 0444
                                                                     : S_IFREG | 0644;
    st.st_size = static_cast<decltype(st.st_size)>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    st.st_mtime = TimeOf(data.ftLastWriteTime);
    st.st_atime = TimeOf(data.ftLastAccessTime);
    return true;
}

// Gives the last part of a path the spelling the disk has: "C:\work\README.TXT" becomes
// "C:\work\ReadMe.txt" if that is the name stored. A short 8.3 name finds its long one. The
// directories before it stay as typed.
std::string HostSpelling(const std::string& path)
{
    size_t cut = path.find_last_of("\\/:") + 1;
    // An empty last part has nothing to look up, and a wildcard would be replaced by the first
    // file it matches.
    if (cut >= path.size() || path.find_first_of("*?", cut) != std::string::npos)
        return path;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(Wide(path).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE)
        return path;
    FindClose(h);
    return path.substr(0, cut) + HostText(found.cFileName);
}

bool RealPath(const std::string& hostPath, std::string& real)
{
    // Access 0 is enough to ask for the path and needs no right to read the data. Links are
    // followed, so the path found is the target's.
    HANDLE h = CreateFileW(Wide(hostPath).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetErrno(GetLastError());
        return false;
    }
    std::wstring path(32768, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    DWORD error = GetLastError();
    CloseHandle(h);
    // On success n is the length without the closing zero; if the buffer is too small it is the
    // size needed, hence the second test. The error was saved before CloseHandle could change it.
    if (n == 0 || n >= path.size()) {
        SetErrno(error);
        return false;
    }
    path.resize(n);
    real = LayerPath(path);
    return true;
}

bool ListNames(const std::string& dir, std::vector<std::string>& names)
{
    std::wstring pattern = Wide(dir);
    pattern += pattern.empty() || pattern.back() == L'\\' ? L"*" : L"\\*";
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // Other directories hold at least "." and "..", so only a root can match nothing. A
        // missing directory gives ERROR_PATH_NOT_FOUND and still fails.
        if (error == ERROR_FILE_NOT_FOUND)
            return true;  // an empty root
        SetErrno(error);
        return false;
    }
    // The first entry came with the open, so it is used before the next is asked for. Names are
    // added to what the caller's list already holds.
    do {
        std::string n = HostText(found.cFileName);
        if (n != "." && n != "..")
            names.push_back(std::move(n));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
}

int WriteRefusedIn(const std::string&) { return 0; }

int OpenRefused(const std::string& hostPath)
{
    // A link gives ELOOP here, and a file that another program holds without sharing gives EACCES.
    int fd = OpenToRead(hostPath, false);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

void RestoreStamps(const std::string& hostPath, const struct stat& before)
{
    SetTimes(hostPath, before.st_atime, before.st_mtime);
}

bool IsQuotaError(int) { return false; }

FileKey KeyOf(const std::string& hostPath, const struct stat&)
{
    // The link itself is opened, not its target, so a link and its target have different keys.
    HANDLE h = CreateFileW(Wide(hostPath).c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    FileKey key;
    BY_HANDLE_FILE_INFORMATION info;
    // The 1ull widens the sum to 64 bits: serial 0 gives 1 and 0xFFFFFFFF gives 0x100000000, so
    // the first half of a key found here is not 0. If the open or the query fails, the key stays
    // as FileKey starts out.
    if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info))
        key = FileKey{info.dwVolumeSerialNumber + 1ull,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return key;
}

bool IsConsole(int fd)
{
    DWORD mode;
    // The call succeeds for consoles only; a file, a pipe or NUL fails it.
    return GetConsoleMode(HandleOf(fd), &mode) != 0;
}

bool ShowTyping(bool shown)
{
    // Shown again as it was before it was hidden.
    static DWORD before = 0;
    // Hide before showing: the mode put back is the one saved by the last call that hid the
    // typing.
    HANDLE in = HandleOf(0);
    if (shown)
        return SetConsoleMode(in, before) != 0;
    if (!GetConsoleMode(in, &before))
        return false;
    return SetConsoleMode(in, before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
}

unsigned UsableProcessors()
{
    DWORD_PTR mine = 0, system = 0;
    unsigned n = 0;
    // Each step clears the lowest set bit, so 1011 goes to 1010, 1000 and 0, and n ends at 3.
    if (GetProcessAffinityMask(GetCurrentProcess(), &mine, &system))
        for (; mine != 0; mine &= mine - 1)
            ++n;
    return n > 0 ? n : 1;
}

void WatchStops(void (*onStop)())
{
    // Set before the handler is registered, as an event may arrive at once and calls through this
    // pointer.
    StopHandler = onStop;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void WakeReads()
{
    // Null means no read is under way. Otherwise the waiting ReadFile fails with
    // ERROR_OPERATION_ABORTED, which ReadUnlessStopped takes as an end.
    if (HANDLE h = ReadingFrom.load())
        CancelIoEx(h, nullptr);
}

// The console's line input ends at Ctrl-C with nothing read, as at the end of input
// (Ctrl-Z), and a stop cancels a read of a pipe or file under way; the console's
// handler runs on a thread of its own, so an empty read waits a moment for its note.
ssize_t ReadUnlessStopped(int fd, void* buf, size_t size)
{
    HANDLE h = HandleOf(fd);
    if (StopRequested())
        return 0;
    ReadingFrom = h;
    DWORD got = 0;
    BOOL read = ReadFile(h, buf, static_cast<DWORD>(size), &got, nullptr);
    DWORD error = read ? 0 : GetLastError();
    ReadingFrom = nullptr;
    if (read && got == 0 && IsConsole(fd))
        Sleep(50);
    // A pipe whose writer has closed it reports ERROR_BROKEN_PIPE, which is a plain end of input.
    // After a stop the result is 0 even if bytes arrived, so they are dropped.
    if (read || error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_OPERATION_ABORTED)
        return StopRequested() ? 0 : static_cast<ssize_t>(got);
    SetErrno(error);
    return -1;
}
