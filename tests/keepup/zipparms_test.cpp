// KEEPUP's part of the command line through the shared parser: the quoted parameters
// for PKZIP and the archive name that the switches leave.
#include <gtest/gtest.h>

#include "parse.h"
#include "zipname.h"

namespace {

const char* const NoMoreUsage[] = {nullptr};

// The rest in brackets, so that a call with an empty text can be told from no call.
void KeepRest(StrView rest)
{
    Assign(ZipName, "<");
    Append(ZipName, rest);
    Append(ZipName, ">");
}

const SettingLine ArchiveLines[] = {
    {"ZipName  =", &ZipName}, {"ZipParms =", &ZipParms}, {nullptr, nullptr}};

const ProgramDesc QuotedRules = {
    "PT", "$1", "PT: ", "USAGE:  PT", NoMoreUsage, "KEEPUP", "00:00", false, nullptr, TakeZipParms,
    KeepRest, ArchiveLines, nullptr, nullptr, "PT.DAT", SubdirRule::Always, nullptr,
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
