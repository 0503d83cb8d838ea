// The DOS file services over the drive view: the layer finds the host file a DOS path
// means and keeps the rules of replacing one; handles.h reaches it.
#include <sys/stat.h>

#include "drive.h"
#include "filerules.h"
#include "filetime.h"
#include "handles.h"
#include "hostpath.h"
#include "longpath.h"
#include "start.h"
#include "status.h"
#include "vectors.h"
#include "widetext.h"

namespace {

uint16_t Open(StrView path, bool create, DosHandle& handle)
{
    CheckBreak();
    FilePlace file = ResolveFile(path);
    if (file.Status != 0)
        return file.Status;
    if (!file.Exists && !create)
        return FileNotFound;
    if (file.Exists && file.Kind == HostKind::Directory)
        return AccessDenied;
    if (create && !MayReplace(file))
        return RefuseCreate(RunProgramName(), path, ShownPath(file.HostPath));
    HostOpen how = !create ? HostOpen::Existing : file.Exists ? HostOpen::Truncate : HostOpen::CreateNew;
    bool existed = false;
    uint16_t status = OpenHostFile(file.HostPath, how, handle, &existed);
    // A new file falls on a host file the view did not show under that name: a host
    // user's own, never replaced.
    if (existed && how == HostOpen::CreateNew)
        return RefuseCreate(RunProgramName(), path, ShownPath(file.HostPath));
    return status;
}

} // namespace

uint16_t DosCreate(StrView path, DosHandle& handle)
{
    uint16_t status = Open(path, true, handle);
    return status == FileNotFound ? uint16_t(PathNotFound) : status;
}

uint16_t DosOpenReadWrite(StrView path, DosHandle& handle) { return Open(path, false, handle); }

uint16_t DosErase(StrView path)
{
    CheckBreak();
    FilePlace file;
    if (uint16_t status = FindExisting(path, file))
        return status;
    if (file.Kind == HostKind::Directory)
        return AccessDenied;
    ForgetDirs();
    return EraseHostFile(file.HostPath);
}

// The archiver's view of an existing entry: the C runtime's stat of its file, links
// not followed (a reparse point is neither a file nor a directory), read-only as no
// write bit.
uint16_t StatDriveFile(const std::string& path, FilePlace& file, struct stat& st)
{
    StrView view;
    if (!FitsDrivePath(path, view))
        return PathNotFound;
    if (uint16_t status = FindExisting(view, file))
        return status;
    WIN32_FILE_ATTRIBUTE_DATA data;
    std::wstring wide = LongPath(WideText(file.HostPath));
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return StatusOf(GetLastError());
    st = {};
    DWORD a = data.dwFileAttributes;
    st.st_mode = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? 0
                 : (a & FILE_ATTRIBUTE_DIRECTORY)   ? S_IFDIR | 0755
                 : (a & FILE_ATTRIBUTE_READONLY)    ? S_IFREG | 0444
                                                    : S_IFREG | 0644;
    st.st_size = static_cast<decltype(st.st_size)>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    ULARGE_INTEGER t;
    t.LowPart = data.ftLastWriteTime.dwLowDateTime;
    t.HighPart = data.ftLastWriteTime.dwHighDateTime;
    st.st_mtime = static_cast<time_t>(t.QuadPart / 10000000 - 11644473600ull);
    return 0;
}
