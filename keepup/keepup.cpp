// KEEPUP: gathers the files changed since a given moment into a PKZIP archive. The
// shared frame does the parsing and the walk; this file describes KEEPUP to it and
// runs the steps in order.
#include "archive.h"
#include "console.h"
#include "handback.h"
#include "listfile.h"
#include "newer.h"
#include "parms.h"
#include "program.h"
#include "text.h"
#include "own_texts.h"
#include "walk.h"
#include "zipname.h"

namespace {

constexpr SettingLine KeepupSettings[] = {
    {"ZipName  =", &ZipName},
    {"ZipParms =", &ZipParms},
    {nullptr, nullptr},
};

constexpr ProgramDesc Keepup = {
    Own.Title,
    Own.NoticeAmount,
    "KEEPUP: ",
    Own.UsageFirst,
    Own.UsageMore,
    "KEEPUP",
    "00:00",
    false,  // no "NOW": the default bound is today, 00:00
    nullptr,
    TakeZipParms,  // the text in double quotes goes to PKZIP
    TakeZipName,
    KeepupSettings,
    IsNewer,
    QueueFile,
    ListFileName,  // the list file never lists itself
    SubdirRule::Always,
    GrowMemory,
    false,         // the filter reads the entry's stamp
    DropListFile,  // no list file stays behind that no PKZIP will read
};

}  // namespace

// No heap at load: GrowMemory takes the free memory at start-up and ShrinkMemory gives
// it back before PKZIP runs, so PKZIP gets everything above the load block.
extern const LoadRequest ProgramLoad = {8192, 0};
extern const char ProgramCpuRefusal[] = "KEEPUP: needs an 80386 or later processor.\r\n$";
// On a host, KEEPUP BACKUP /G -P -ex hands -P -ex to PKZIP, as the quoted "-P -ex"
// does: a word that begins with "-" is an option there, never part of the archive name.
extern const HostWords ProgramHostWords = HostWords::DashesQuoted;

extern "C" void ProgramEntry()
{
    RunStart(Keepup);
    TotalSize = 0;
    ZipParms.Len = 0;
    LowerBound = ParseParms();
    DumpSettings();
    CheckArchiverTail();
    if (!Settings.LogOnly)
        CreateListFile();
    WalkDrive();
    if (!Settings.LogOnly)
        CloseListFile();

    WriteLn();
    Write("Done with KEEPUP, ");
    Write(View(LongStr(FileCount)));
    Write(" files queued, total pre-zip size=");
    Write(View(WideStr(TotalSize)));
    WriteLn(".");
    WriteLn();

    if (Settings.LogOnly)
        EndLogOnly(ReportPassedOver());
    RunArchiver();
}
