#include "handles.h"

#include <windows.h>

#include <vector>

#include "backend.h"
#include "console.h"
#include "filetime.h"
#include "longpath.h"
#include "status.h"
#include "vectors.h"
#include "widetext.h"

namespace {

// DOS gives a program's own files the handles after its five standard ones.
constexpr DosHandle FirstFileHandle = 5;
constexpr size_t MostFiles = 250;  // DOS's own limit on FILES=

std::vector<HANDLE> Files;  // Files[handle - FirstFileHandle]; INVALID_HANDLE_VALUE when free
ConsoleCarry OutCarry;      // a character one write to the console cut
ConsoleCarry ErrCarry;      // the same for standard error

HANDLE HandleOf(DosHandle handle)
{
    if (handle == StdOutput)
        return GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == 0)
        return GetStdHandle(STD_INPUT_HANDLE);
    if (handle < FirstFileHandle || size_t(handle - FirstFileHandle) >= Files.size())
        return INVALID_HANDLE_VALUE;
    return Files[handle - FirstFileHandle];
}

bool Keep(HANDLE file, DosHandle& handle)
{
    size_t slot = 0;
    while (slot < Files.size() && Files[slot] != INVALID_HANDLE_VALUE)
        ++slot;
    if (slot == MostFiles)
        return false;
    if (slot == Files.size())
        Files.push_back(file);
    Files[slot] = file;
    handle = static_cast<DosHandle>(FirstFileHandle + slot);
    return true;
}

uint16_t LastStatus(bool writing = false) { return StatusOf(GetLastError(), writing); }

} // namespace

// A read-only file is refused for writing whoever runs the program: under Wine, root
// could write it anyway. Truncate opens the file as it is, so that a refused one is
// never cut, and empties it once it is known to be a plain writable file.
uint16_t OpenHostFile(const std::string& hostPath, HostOpen how, DosHandle& handle, bool* existed)
{
    if (existed != nullptr)
        *existed = false;
    std::wstring path = LongPath(WideText(hostPath));
    if (path.empty())
        return PathNotFound;
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory is not opened at all (access
    // denied); FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, refused below.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              how == HostOpen::CreateNew ? CREATE_NEW : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (existed != nullptr)
            *existed = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return StatusOf(error);
    }
    BY_HANDLE_FILE_INFORMATION info;
    uint16_t status = 0;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY)))
        status = AccessDenied;
    else if (how == HostOpen::Truncate && !SetEndOfFile(file))
        status = LastStatus(true);
    else if (!Keep(file, handle))
        status = TooManyOpenFiles;
    if (status != 0)
        CloseHandle(file);
    return status;
}

uint16_t EraseHostFile(const std::string& hostPath)
{
    std::wstring path = LongPath(WideText(hostPath));
    if (path.empty())
        return PathNotFound;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastStatus();
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
        return AccessDenied;
    return DeleteFileW(path.c_str()) ? 0 : LastStatus();
}

void CloseHostFiles()
{
    for (HANDLE& file : Files)
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    Files.clear();
    OutCarry = ConsoleCarry();
    ErrCarry = ConsoleCarry();
}

// All or nothing, as DOS: whatever stops the write short (a full disk) is status 101.
uint16_t DosWrite(DosHandle handle, const char* data, uint16_t count)
{
    CheckBreak();
    HANDLE file = HandleOf(handle);
    if (file == INVALID_HANDLE_VALUE || file == nullptr)
        return InvalidHandle;
    if (handle == StdOutput) {
        if (WriteStandard(file, data, count, OutCarry))
            return 0;
        return GetLastError() == 0 ? uint16_t(ShortWrite) : LastStatus(true);
    }
    while (count > 0) {
        DWORD done = 0;
        if (!WriteFile(file, data, count, &done, nullptr))
            return LastStatus(true);
        if (done == 0)
            return ShortWrite;
        data += done;
        count = static_cast<uint16_t>(count - done);
    }
    return 0;
}

// The standard streams stay open: the run-failure report is written to handle 1 after
// the streams are closed, as DOS keeps its standard handles for it.
uint16_t DosClose(DosHandle handle)
{
    CheckBreak();
    if (handle <= StdOutput)
        return 0;
    HANDLE file = HandleOf(handle);
    if (file == INVALID_HANDLE_VALUE)
        return InvalidHandle;
    Files[handle - FirstFileHandle] = INVALID_HANDLE_VALUE;
    return CloseHandle(file) ? 0 : LastStatus(true);
}

bool DosIsCharDevice(DosHandle handle)
{
    CheckBreak();
    HANDLE file = HandleOf(handle);
    return file != INVALID_HANDLE_VALUE && file != nullptr && GetFileType(file) == FILE_TYPE_CHAR;
}

// The last write and the last access both get the stamp, as touch(1) sets them on Linux.
uint16_t DosSetFileTime(DosHandle handle, PackedStamp stamp)
{
    CheckBreak();
    HANDLE file = HandleOf(handle);
    if (file == INVALID_HANDLE_VALUE || file == nullptr)
        return InvalidHandle;
    FILETIME time;
    if (!FileTimeOfStamp(stamp, time))
        return InvalidData;
    return SetFileTime(file, nullptr, &time, &time) ? 0 : LastStatus(true);
}

// Standard output is written as it comes: nothing is gathered to send.
void SendStdOutput() {}

// A failure to write standard error has no one left to tell.
void SendStdError(const char* text, size_t len)
{
    WriteStandard(GetStdHandle(STD_ERROR_HANDLE), text, len, ErrCarry);
}
