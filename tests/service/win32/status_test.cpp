/*
 * Pins the table by which StatusOf turns a Win32 error, together with whether a write was under
 * way, into the status a DOS call returns.
 */
#include "status.h"

#include <gtest/gtest.h>

#include "dos.h"

namespace {

// Several errors share one status, and those without a DOS counterpart of their own fall to
// AccessDenied. Device troubles such as a drive not ready come out as critical statuses instead.
TEST(Status, Win32ErrorsAsDosStatuses)
{
    struct Case {
        DWORD Error;
        // Part of the key, not a mere label: ERROR_DISK_FULL gives ShortWrite when writing but
        // AccessDenied otherwise.
        bool Writing;
        uint16_t Status;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, false, FileNotFound},
        {ERROR_PATH_NOT_FOUND, false, PathNotFound},
        {ERROR_FILENAME_EXCED_RANGE, false, PathNotFound},
        {ERROR_DIRECTORY, false, PathNotFound},
        {ERROR_TOO_MANY_OPEN_FILES, false, TooManyOpenFiles},
        {ERROR_SHARING_VIOLATION, false, AccessDenied},
        {ERROR_FILE_EXISTS, false, AccessDenied},
        {ERROR_NOT_ENOUGH_MEMORY, false, NotEnoughMemory},
        {ERROR_BAD_EXE_FORMAT, false, BadFormat},
        {ERROR_NO_MORE_FILES, false, NoMoreFiles},
        {ERROR_DISK_FULL, true, ShortWrite},
        {ERROR_HANDLE_DISK_FULL, true, ShortWrite},
        {665, true, ShortWrite},             // at the file system's size limit
        {ERROR_DISK_FULL, false, AccessDenied},
        {ERROR_WRITE_PROTECT, true, CriticalStatus(CriticalWriteProtected)},
        {ERROR_NOT_READY, false, CriticalStatus(CriticalNotReady)},
        {ERROR_BROKEN_PIPE, true, CriticalStatus(CriticalWriteFault)},
        {ERROR_NO_DATA, true, CriticalStatus(CriticalWriteFault)},
        {ERROR_IO_DEVICE, false, CriticalStatus(CriticalGeneralFailure)},
        {ERROR_INVALID_FUNCTION, false, AccessDenied},  // anything else
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusOf(c.Error, c.Writing), c.Status) << c.Error << (c.Writing ? " writing" : "");
}

} // namespace
