#include "status.h"

#include "dos.h"

namespace {

// Win32 error -> DOS status:
//   2 file, 3 path not found, 4 too many open files, 5 access denied, 6 invalid handle,
//   8 and 14 not enough memory, 10 bad environment, 11 and 193 bad format, 13 invalid
//   data, 15 invalid drive, 17 not the same device, 18 no more files: DOS's own
//   123 bad name, 161 bad path, 206 name too long, 267 not a directory  3 path not found
//   32 sharing, 33 lock violation, 80 and 183 exists, 1920 cannot access  5 access denied
//   19 write-protected    150  critical error 0
//   21 not ready, 1005 unrecognized volume  152  critical error 2
//   109 broken pipe, 232 pipe closing        160  critical error 10: write fault
//   23 data error (CRC), 31 general failure, 1117 I/O device error  162  critical error 12
//   39 and 112 disk full, 665 file-system limit  101 on a write, else 5
//   anything else     5  access denied
struct ErrStatus {
    DWORD Error;
    uint16_t Status;
};
constexpr ErrStatus StatusTable[] = {
    {ERROR_FILE_NOT_FOUND, FileNotFound},
    {ERROR_PATH_NOT_FOUND, PathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, TooManyOpenFiles},
    {ERROR_ACCESS_DENIED, AccessDenied},
    {ERROR_INVALID_HANDLE, InvalidHandle},
    {ERROR_NOT_ENOUGH_MEMORY, NotEnoughMemory},
    {ERROR_OUTOFMEMORY, NotEnoughMemory},
    {ERROR_BAD_ENVIRONMENT, BadEnvironment},
    {ERROR_BAD_FORMAT, BadFormat},
    {ERROR_BAD_EXE_FORMAT, BadFormat},
    {ERROR_INVALID_DATA, InvalidData},
    {ERROR_INVALID_DRIVE, InvalidDrive},
    {ERROR_NOT_SAME_DEVICE, NotSameDevice},
    {ERROR_NO_MORE_FILES, NoMoreFiles},
    {ERROR_INVALID_NAME, PathNotFound},
    {ERROR_BAD_PATHNAME, PathNotFound},
    {ERROR_FILENAME_EXCED_RANGE, PathNotFound},
    {ERROR_DIRECTORY, PathNotFound},
    {ERROR_SHARING_VIOLATION, AccessDenied},
    {ERROR_LOCK_VIOLATION, AccessDenied},
    {ERROR_FILE_EXISTS, AccessDenied},
    {ERROR_ALREADY_EXISTS, AccessDenied},
    {ERROR_CANT_ACCESS_FILE, AccessDenied},
    {ERROR_WRITE_PROTECT, CriticalStatus(CriticalWriteProtected)},
    {ERROR_NOT_READY, CriticalStatus(CriticalNotReady)},
    {ERROR_UNRECOGNIZED_VOLUME, CriticalStatus(CriticalNotReady)},
    {ERROR_BROKEN_PIPE, CriticalStatus(CriticalWriteFault)},
    {ERROR_NO_DATA, CriticalStatus(CriticalWriteFault)},
    {ERROR_CRC, CriticalStatus(CriticalGeneralFailure)},
    {ERROR_GEN_FAILURE, CriticalStatus(CriticalGeneralFailure)},
    {ERROR_IO_DEVICE, CriticalStatus(CriticalGeneralFailure)},
};

// A file at the largest size its file system holds (mingw's headers lack the name).
constexpr DWORD FileSystemLimitation = 665;

bool IsFull(DWORD error)
{
    return error == ERROR_HANDLE_DISK_FULL || error == ERROR_DISK_FULL || error == FileSystemLimitation;
}

} // namespace

uint16_t StatusOf(DWORD error, bool writing)
{
    if (IsFull(error))
        return writing ? ShortWrite : AccessDenied;
    for (const ErrStatus& e : StatusTable)
        if (e.Error == error)
            return e.Status;
    return AccessDenied;
}
