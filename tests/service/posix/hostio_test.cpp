// Host errors as DOS statuses: every failure of the back-end reaches the programs
// through this one table, so each of its rows is a status a user can see.
#include <gtest/gtest.h>

#include "hostio.h"

namespace {

TEST(StatusOf, EveryHostErrorAndItsDosStatus)
{
    struct Case {
        int Err;
        const char* Name;
        uint16_t Reading, Writing;  // the status outside a write and on one
    } const cases[] = {
        {ENOENT, "ENOENT", 2, 2},
        {ENOTDIR, "ENOTDIR", 3, 3},
        {ENAMETOOLONG, "ENAMETOOLONG", 3, 3},
        {EMFILE, "EMFILE", 4, 4},
        {ENFILE, "ENFILE", 4, 4},
        {EACCES, "EACCES", 5, 5},
        {EPERM, "EPERM", 5, 5},
        {EISDIR, "EISDIR", 5, 5},
        {ELOOP, "ELOOP", 5, 5},
        {ETXTBSY, "ETXTBSY", 5, 5},
        {EEXIST, "EEXIST", 5, 5},
        {EBADF, "EBADF", 6, 6},
        {ENOMEM, "ENOMEM", 8, 8},
        {E2BIG, "E2BIG", 10, 10},
        {ENOEXEC, "ENOEXEC", 11, 11},
        {EXDEV, "EXDEV", 17, 17},
        {ENOSPC, "ENOSPC", 5, 101},  // a full directory, or a full disk under a write
        {EDQUOT, "EDQUOT", 5, 101},
        {EROFS, "EROFS", 150, 150},
        {ENXIO, "ENXIO", 152, 152},
        {ENODEV, "ENODEV", 152, 152},
        {EPIPE, "EPIPE", 160, 160},
        {EIO, "EIO", 162, 162},
        // Anything the table does not name is access denied.
        {EINVAL, "EINVAL", 5, 5},
        {EDOM, "EDOM", 5, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusOf(c.Err), c.Reading) << c.Name;
        EXPECT_EQ(StatusOf(c.Err, true), c.Writing) << c.Name << " on a write";
    }
}

}  // namespace
