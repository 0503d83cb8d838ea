// KEEPUP's part of the command line through the shared parser: the quoted parameters
// for PKZIP and the archive name that the switches leave.
#include <gtest/gtest.h>

#include "backup.h"
#include "parse.h"
#include "zipname.h"

namespace {

// The rest in brackets, so that a call with an empty text can be told from no call.
void KeepRest(StrView rest)
{
    Assign(Backup.ZipName, "<");
    Append(Backup.ZipName, rest);
    Append(Backup.ZipName, ">");
}

// The test program's start-up step: every run starts with KEEPUP's state cleared, as
// KEEPUP's own entry clears it.
void ClearBackup() { Backup = BackupRun{}; }

const SettingLine ArchiveLines[] = {
    {"ZipName  =", &Backup.ZipName}, {"ZipParms =", &Backup.ZipParms}, {nullptr, nullptr}};

const ProgramDesc QuotedRules = {
    .MessagePrefix = "PT: ",
    .EnvName = "KEEPUP",
    .TakeJoined = TakeZipParms,
    .TakeRest = KeepRest,
    .ExtraSettings = ArchiveLines,
    .StartUp = ClearBackup,
};

TEST(ParseParms, QuotedParametersAndTheArchiveName)
{
    Check(QuotedRules, {
        {{"\"-ex", "", "-r\""}, 0, {"ZipParms =-ex -r", "ZipName  =<>"}},
        {{"\"/H\""}, 0, {"ZipParms =/H"}},
        {{"\"a/b\"", "name"}, 0, {"ZipParms =a/b", "ZipName  =<NAME>"}},
        {{"\"\""}, 0, {"ZipParms ="}},
        {{"\"a\"", "\"b\""}, 0, {"ZipParms =a", "ZipName  =<\"B\">"}},
        {{"back\"-Ex\"up"}, 0, {"ZipParms =-Ex", "ZipName  =<BACKUP>"}},
        {{"\"-ex"}, 10, {"PT: Right quote (\") not entered with parms!"}},
        {{"\"-ex", "/H"}, 10, {"PT: Right quote (\") not entered with parms!"}},
        {{"a:"}, 0, {"ZipName  =<A:>", "ZipParms ="}},
    });
}

}  // namespace
