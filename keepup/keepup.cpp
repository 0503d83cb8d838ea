// KEEPUP: gathers the files changed since a given moment into a PKZIP archive. The
// shared frame does the parsing and the walk; this file describes KEEPUP to it and
// runs the steps in order.
#include "archive.h"
#include "backup.h"
#include "console.h"
#include "entry.h"
#include "handback.h"
#include "listfile.h"
#include "newer.h"
#include "parms.h"
#include "program.h"
#include "run.h"
#include "text.h"
#include "own_texts.h"
#include "walk.h"
#include "zipname.h"

namespace {

constexpr SettingLine KeepupSettings[] = {
    {"ZipName  =", &Backup.ZipName},
    {"ZipParms =", &Backup.ZipParms},
    {nullptr, nullptr},
};

constexpr ProgramDesc Keepup = {
    .Title = Own.Title,
    .NoticeAmount = Own.NoticeAmount,
    .MessagePrefix = "KEEPUP: ",
    .UsageFirst = Own.UsageFirst,
    .UsageMore = Own.UsageMore,
    .EnvName = "KEEPUP",
    .DefaultTime = "00:00",  // no "NOW": the default bound is today, 00:00
    .TakeJoined = TakeZipParms,  // the text in double quotes goes to PKZIP
    .TakeRest = TakeZipName,
    .ExtraSettings = KeepupSettings,
    .FileFilter = IsNewer,  // reads the entry's stamp
    .FileAction = QueueFile,
    .ExcludedName = ListFileName,  // the list file never lists itself
    .Subdirs = SubdirRule::Always,
    .StartUp = GrowMemory,
    .AtEnd = DropListFile,  // no list file stays behind that no PKZIP will read
};

}  // namespace

// No heap at load: GrowMemory takes the free memory at start-up and ShrinkMemory gives
// it back before PKZIP runs, so PKZIP gets everything above the load block.
extern const LoadRequest ProgramLoad = {8192, 0};
extern const char ProgramCpuRefusal[] = "KEEPUP: needs an 80386 or later processor.\r\n$";
// On a host, KEEPUP BACKUP /G -P -ex hands -P -ex to PKZIP, as the quoted "-P -ex"
// does: a word that begins with "-" is an option there, never part of the archive name.
extern const HostWords ProgramHostWords = HostWords::DashesQuoted;

BackupRun Backup;

extern "C" void ProgramEntry()
{
    Backup = BackupRun{};
    RunStart(Keepup);
    Backup.LowerBound = ParseParms();
    DumpSettings();
    CheckArchiverTail();
    if (!ThisRun.Settings.LogOnly)
        CreateListFile();
    WalkDrive();
    if (!ThisRun.Settings.LogOnly)
        CloseListFile();

    WriteLn();
    Write("Done with KEEPUP, ");
    Write(View(LongStr(ThisRun.FileCount)));
    Write(" files queued, total pre-zip size=");
    Write(View(WideStr(Backup.TotalSize)));
    WriteLn(".");
    WriteLn();

    if (ThisRun.Settings.LogOnly)
        EndLogOnly(ReportPassedOver());
    RunArchiver();
}
