#include "outblock.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <string.h>

#include "hostio.h"

namespace {

// Room beyond the block itself that the disk must show: the filesystem's own blocks
// for the file's growth, and what other writers may take meanwhile.
constexpr unsigned long long DiskMargin = 3 * OutBlockSize;

char Held[OutBlockSize];
size_t HeldCount = 0;
uint16_t Pending = 0;  // the status of a gathered block that failed after its writes

// What descriptor 1 is, looked at once: a regular file, or anything else.
enum class Kind { Unknown, File, Other };
Kind OutputKind = Kind::Unknown;

// Whether a block may be gathered for descriptor 1: a regular file whose disk and size
// limit leave room for the whole block past the file's end. The output's kind is looked
// at once, so that a terminal or a pipe costs no call per block, and a file's size only
// under a size limit.
bool MayGather()
{
    struct stat st;
    if (OutputKind == Kind::Unknown)
        OutputKind = fstat(1, &st) == 0 && S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
    struct statfs fs;
    rlimit limit;
    if (OutputKind != Kind::File || fstatfs(1, &fs) != 0 || getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    if (static_cast<unsigned long long>(fs.f_bavail) * fs.f_bsize < OutBlockSize + DiskMargin)
        return false;
    if (limit.rlim_cur == RLIM_INFINITY)
        return true;
    // Where the block will end: past the file's end when it is opened for appending.
    off_t at = lseek(1, 0, SEEK_CUR);
    if (fstat(1, &st) != 0)
        return false;
    if (at < st.st_size)
        at = st.st_size;
    return static_cast<rlim_t>(at) + OutBlockSize <= limit.rlim_cur;
}

uint16_t SendHeld()
{
    size_t count = HeldCount;
    HeldCount = 0;
    return count == 0 ? 0 : WriteAll(1, Held, count);
}

} // namespace

uint16_t WriteStdOutput(const char* data, uint16_t count)
{
    if (Pending != 0) {
        uint16_t status = Pending;
        Pending = 0;
        return status;
    }
    if (HeldCount + count > sizeof Held) {
        if (uint16_t status = SendHeld())
            return status;
    }
    if (HeldCount == 0 && !MayGather())
        return WriteAll(1, data, count);
    memcpy(Held + HeldCount, data, count);
    HeldCount += count;
    return 0;
}

void SendStdOutput()
{
    uint16_t status = SendHeld();
    if (Pending == 0)
        Pending = status;
}

// A failure to write standard error has no one left to tell.
void SendStdError(const char* text, size_t len) { WriteAll(2, text, len); }

uint16_t EndStdOutput()
{
    SendStdOutput();
    uint16_t status = Pending;
    Pending = 0;
    return status;
}
