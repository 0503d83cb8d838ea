/*
 * Serves libzip's source commands from one heap-allocated state per open archive, which holds a
 * descriptor on the old file and, during a write, another on the temporary one. Output collects in
 * a single buffer, which is flushed when a write lands outside its run, when it is full and at
 * commit. Commit then syncs, closes and renames, in that order; a failed step removes the
 * temporary file and stays in the state's error until libzip asks for it. The state goes with
 * ZIP_SOURCE_FREE, or in OpenArchive if no source could be made.
 */
#include "archivefile.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "hostcalls.h"

namespace {

// Wide enough for the header libzip rewrites after an entry to fall inside it for all
// but large files, which cost one write more each.
constexpr size_t BufferBytes = 256u << 10;

struct ArchiveFile {
    std::string Path;
    zip_error_t Error;
    // Reading the archive as it is.
    int In = -1;
    zip_uint64_t InSize = 0, InAt = 0;
    // Writing its replacement.
    std::string Temp;
    // Back to -1 once closed, so that CloseOutput, run by both rollback and free, cannot close a
    // descriptor twice.
    int Out = -1;
    std::vector<char> Buffer;        // bytes [BufferAt, BufferAt + Buffer.size()) of the file
    zip_uint64_t BufferAt = 0;
    zip_uint64_t At = 0;             // the write position
    zip_uint64_t Written = 0;        // the end of what reached the file
};

zip_int64_t Fail(ArchiveFile& a, int zipError, int sysError)
{
    zip_error_set(&a.Error, zipError, sysError);
    return -1;
}

bool Flush(ArchiveFile& a)
{
    size_t done = 0;
    while (done < a.Buffer.size()) {
        ssize_t n = WriteAt(a.Out, a.Buffer.data() + done, a.Buffer.size() - done, a.BufferAt + done);
        if (n <= 0) {
            // A count of 0 comes with no errno of its own, so it is reported as a full disk.
            zip_error_set(&a.Error, ZIP_ER_WRITE, n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The maximum, because a header rewritten early in the file must not pull the end back: with
    // 1000000 bytes written, flushing 30 bytes at 100 leaves 1000000.
    a.Written = std::max(a.Written, a.BufferAt + a.Buffer.size());
    a.Buffer.clear();
    return true;
}

// The base for seeks from the end. Unflushed bytes count too, as they may lie beyond what reached
// the file.
zip_uint64_t EndOfOutput(const ArchiveFile& a) { return std::max(a.Written, a.BufferAt + a.Buffer.size()); }

zip_int64_t Write(ArchiveFile& a, const char* data, zip_uint64_t len)
{
    // The buffer holds one run of the file; a write elsewhere starts another.
    if (a.At < a.BufferAt || a.At > a.BufferAt + a.Buffer.size()) {
        if (!Flush(a))
            return -1;
        a.BufferAt = a.At;
    }
    zip_uint64_t done = 0;
    // With 262000 bytes held, 1000 more at their end go in two pieces: 144 fill the buffer, the
    // next pass finds no room, flushes and restarts the run there, and 856 follow.
    while (done < len) {
        size_t offset = static_cast<size_t>(a.At - a.BufferAt);
        size_t room = BufferBytes - offset;
        if (room == 0) {
            if (!Flush(a))
                return -1;
            a.BufferAt = a.At;
            continue;
        }
        size_t n = static_cast<size_t>(std::min<zip_uint64_t>(room, len - done));
        // Grows only past the run's end; overwriting a header inside it keeps the bytes behind.
        if (a.Buffer.size() < offset + n)
            a.Buffer.resize(offset + n);
        memcpy(a.Buffer.data() + offset, data + done, n);
        done += n;
        a.At += n;
    }
    return static_cast<zip_int64_t>(len);
}

void CloseOutput(ArchiveFile& a)
{
    if (a.Out >= 0)
        close(a.Out);
    a.Out = -1;
    a.Buffer.clear();
}

zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    ArchiveFile& a = *static_cast<ArchiveFile*>(state);
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE | zip_source_make_command_bitmap(ZIP_SOURCE_ACCEPT_EMPTY, -1);
    case ZIP_SOURCE_ACCEPT_EMPTY:
        return 1;  // an empty file is an archive without entries, as a new one is
    case ZIP_SOURCE_STAT: {
        zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &a.Error);
        if (st == nullptr)
            return -1;
        uint64_t size;
        time_t mtime;
        if (!FileSizeAndTime(a.Path, size, mtime))
            return Fail(a, ZIP_ER_READ, errno);  // ENOENT: a new archive
        zip_stat_init(st);
        st->size = size;
        st->mtime = mtime;
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN: {
        // An open after a close finds the descriptor still there and reuses it; size and position
        // start afresh either way.
        if (a.In < 0 && (a.In = OpenToRead(a.Path, true)) < 0)
            return Fail(a, ZIP_ER_OPEN, errno);
        if (!SizeOfOpen(a.In, a.InSize))
            return Fail(a, ZIP_ER_READ, errno);
        a.InAt = 0;
        return 0;
    }
    case ZIP_SOURCE_READ: {
        ssize_t n = ReadAt(a.In, data, len, a.InAt);
        if (n < 0)
            return Fail(a, ZIP_ER_READ, errno);
        a.InAt += static_cast<zip_uint64_t>(n);
        return n;
    }
    case ZIP_SOURCE_SEEK: {
        zip_int64_t to = zip_source_seek_compute_offset(a.InAt, a.InSize, data, len, &a.Error);
        if (to < 0)
            return -1;
        a.InAt = static_cast<zip_uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(a.InAt);
    case ZIP_SOURCE_CLOSE:
        return 0;  // the archive stays open for libzip's later reads of its entries
    case ZIP_SOURCE_BEGIN_WRITE: {
        a.Out = CreateBeside(a.Path, a.Temp);
        if (a.Out < 0)
            return Fail(a, ZIP_ER_TMPOPEN, errno);
        KeepModeAndOwner(a.Out, a.Path);
        a.BufferAt = a.At = a.Written = 0;
        // Write never lets the buffer exceed this size and clearing keeps the capacity, so no
        // later resize moves the data.
        a.Buffer.reserve(BufferBytes);
        return 0;
    }
    case ZIP_SOURCE_WRITE:
        return Write(a, static_cast<const char*>(data), len);
    case ZIP_SOURCE_SEEK_WRITE: {
        zip_int64_t to = zip_source_seek_compute_offset(a.At, EndOfOutput(a), data, len, &a.Error);
        if (to < 0)
            return -1;
        a.At = static_cast<zip_uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(a.At);
    case ZIP_SOURCE_COMMIT_WRITE: {
        // On disk before the rename, so that a crash leaves the old archive or the new
        // one and never a name on a file whose data had not reached the disk.
        bool flushed = Flush(a);
        // Flush has already recorded its error; the system code is taken back out because Fail
        // below sets the error anew.
        int err = flushed ? 0 : zip_error_code_system(&a.Error);
        if (flushed && !SyncFile(a.Out)) {
            flushed = false;
            err = errno;
        }
        if (flushed && close(a.Out) != 0) {
            flushed = false;
            err = errno;
        }
        a.Out = -1;
        if (!flushed) {
            RemoveFile(a.Temp);
            return Fail(a, ZIP_ER_WRITE, err);
        }
        // The error code is the return value here, not errno.
        if ((err = ReplaceByTemp(a.Temp, a.Path, a.In)) != 0) {
            RemoveFile(a.Temp);
            return Fail(a, ZIP_ER_RENAME, err);
        }
        return 0;
    }
    case ZIP_SOURCE_ROLLBACK_WRITE:
        CloseOutput(a);
        RemoveFile(a.Temp);
        return 0;
    case ZIP_SOURCE_REMOVE:
        if (!RemoveFile(a.Path))
            return Fail(a, ZIP_ER_REMOVE, errno);
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&a.Error, data, len);
    case ZIP_SOURCE_FREE:
        CloseOutput(a);
        if (a.In >= 0)
            close(a.In);
        zip_error_fini(&a.Error);
        delete &a;
        return 0;
    default:
        return Fail(a, ZIP_ER_OPNOTSUPP, 0);
    }
}

} // namespace

zip_t* OpenArchive(const std::string& hostPath, int flags, zip_error_t* error)
{
    ArchiveFile* a = new ArchiveFile;
    a->Path = hostPath;
    zip_error_init(&a->Error);
    zip_source_t* src = zip_source_function_create(Callback, a, error);
    // Without a source no ZIP_SOURCE_FREE will come, so the state is released by hand.
    if (src == nullptr) {
        zip_error_fini(&a->Error);
        delete a;
        return nullptr;
    }
    zip_t* za = zip_open_from_source(src, flags, error);
    // A failed open leaves the source with the caller; freeing it runs ZIP_SOURCE_FREE, which
    // deletes the state. After success the archive owns both.
    if (za == nullptr)
        zip_source_free(src);
    return za;
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind(HostSeparator);
    // With / as separator, x/a.zip gives x, and /a.zip gives / rather than an empty string.
    return slash == std::string::npos ? "." : slash == 0 ? std::string(1, HostSeparator) : path.substr(0, slash);
}
