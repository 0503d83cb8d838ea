/*
 * Keeps one names file open for the process and reads, writes and cuts it at offsets the caller
 * gives. The handle is either taken over from the program that started this one, through an
 * environment variable, or opened on a new temporary file; the other functions work on that shared
 * handle, so one of the two has to succeed first. For a child, an inheritable duplicate is made
 * and its value put in the environment for as long as a NamesForChild object lives.
 */
#include "namesfile.h"

#include <windows.h>

#include <string>

#include "backend.h"
#include "given.h"
#include "widetext.h"

namespace {

// INVALID_HANDLE_VALUE means no file is open. The size, read, write and cut functions do not test
// for it; NamesFileOpen does.
HANDLE Names = INVALID_HANDLE_VALUE;

constexpr wchar_t Variable[] = L"DOSNAMES";
constexpr wchar_t FilePrefix[] = L"dosnames-";  // what tells a handle handed over for it

// The handle DOSNAMES names, only when it is a names file a run made for the purpose.
HANDLE HandedHandle()
{
    wchar_t value[32];
    DWORD n = GetEnvironmentVariableW(Variable, value, 32);
    // 0 means unset or empty, and 32 or more that the value did not fit.
    if (n == 0 || n >= 32)
        return INVALID_HANDLE_VALUE;
    wchar_t* end = nullptr;
    unsigned long long number = wcstoull(value, &end, 10);
    // Text after the digits, as in "12x", rejects the whole value.
    if (*end != 0 || number == 0)
        return INVALID_HANDLE_VALUE;
    HANDLE handed = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(number));
    if (GetFileType(handed) != FILE_TYPE_DISK)
        return INVALID_HANDLE_VALUE;
    wchar_t path[MAX_PATH + 1];
    DWORD len = GetFinalPathNameByHandleW(handed, path, MAX_PATH + 1, VOLUME_NAME_NONE);
    if (len == 0 || len > MAX_PATH)
        return INVALID_HANDLE_VALUE;
    // The name alone is compared, without its directory, so a file in another temporary directory
    // is accepted too.
    std::wstring name(path, len);
    name = name.substr(name.find_last_of(L'\\') + 1);
    return name.compare(0, wcslen(FilePrefix), FilePrefix) == 0 ? handed : INVALID_HANDLE_VALUE;
}

// Splits a 64-bit offset into the two halves Windows wants: 0x100000002 gives Offset 2 and
// OffsetHigh 1.
OVERLAPPED At(uint64_t offset)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

} // namespace

bool TakeHandedNamesFile()
{
    HANDLE handed = HandedHandle();
    if (handed == INVALID_HANDLE_VALUE)
        return false;
    SetEnvironmentVariableW(Variable, nullptr);  // this program hands its own to the programs it runs
    // The handle arrived inheritable; with the flag cleared, later children get only the duplicate
    // NamesForChild makes.
    SetHandleInformation(handed, HANDLE_FLAG_INHERIT, 0);
    Names = handed;
    return true;
}

bool MakeNamesFile()
{
    wchar_t dir[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    if (n == 0 || n > MAX_PATH)
        return false;
    // CREATE_NEW refuses a name already taken, and serial then changes the next one, up to 100
    // tries. An error other than ERROR_FILE_EXISTS ends the loop at once. If a file is already
    // open, none is made and the result is true.
    for (unsigned serial = 0; serial < 100 && Names == INVALID_HANDLE_VALUE; ++serial) {
        std::wstring path = std::wstring(dir, n) + FilePrefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount() + serial) + L".tmp";
        Names = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (Names == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return Names != INVALID_HANDLE_VALUE;
}

bool NamesFileOpen() { return Names != INVALID_HANDLE_VALUE; }

void CloseNamesFile()
{
    CloseHandle(Names);
    // Lets NamesFileOpen report the close and MakeNamesFile open a new file.
    Names = INVALID_HANDLE_VALUE;
}

int64_t NamesFileSize()
{
    LARGE_INTEGER size;
    return GetFileSizeEx(Names, &size) ? size.QuadPart : -1;
}

int64_t ReadNamesFile(char* to, size_t count, uint64_t at)
{
    OVERLAPPED from = At(at);
    DWORD done = 0;
    // With an offset given, a read starting at or past the end fails with ERROR_HANDLE_EOF, which
    // is turned into 0 bytes read.
    if (!ReadFile(Names, to, static_cast<DWORD>(count), &done, &from))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return done;
}

int64_t WriteNamesFile(const char* from, size_t count, uint64_t at)
{
    OVERLAPPED to = At(at);
    DWORD done = 0;
    return WriteFile(Names, from, static_cast<DWORD>(count), &done, &to) ? done : -1;
}

bool CutNamesFile(uint64_t size)
{
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts at the file pointer, so the pointer is moved first; reads and writes carry
    // their own offsets.
    return SetFilePointerEx(Names, end, nullptr, FILE_BEGIN) && SetEndOfFile(Names);
}

NamesForChild::NamesForChild()
{
    HANDLE child = nullptr;
    // An inherited handle has the same value in the child, so the number put in the environment is
    // valid there. On failure Handed stays null and the destructor does nothing.
    if (!HandNamesOver() || !DuplicateHandle(GetCurrentProcess(), Names, GetCurrentProcess(), &child, 0, TRUE,
                                             DUPLICATE_SAME_ACCESS))
        return;
    Handed = child;
    SetEnvironmentVariableW(Variable, std::to_wstring(reinterpret_cast<uintptr_t>(child)).c_str());
}

NamesForChild::~NamesForChild()
{
    if (Handed == nullptr)
        return;
    SetEnvironmentVariableW(Variable, nullptr);
    // Closes only this process's duplicate; a child already started holds its own, and Names stays
    // open.
    CloseHandle(Handed);
}
