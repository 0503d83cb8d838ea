// KEEPUP: gathers the files changed since a given moment into a PKZIP archive. The
// shared frame does the parsing and the walk; this file describes KEEPUP to it and
// runs the steps in order.
#include "keepup.h"

#include "archive.h"
#include "console.h"
#include "newer.h"
#include "parms.h"
#include "program.h"
#include "text.h"
#include "usage.h"
#include "walk.h"

namespace {

constexpr const char* KeepupUsage[] = {
    "USAGE:  KEEPUP [zipname] [/d date] [/t time] [/L] [/h|/?] [/g] [\"zip parms\"]",
    UsageSwitchLines[0],
    UsageSwitchLines[1],
    UsageSwitchLines[2],
    UsageSwitchLines[3],
    UsageSwitchLines[4],
    UsageSwitchLines[5],
    UsageSwitchLines[6],
    "        [\"zip parms\"] = parameters to pass to PKZIP.",
    nullptr,
};
static_assert(UsageSwitchCount == 7, "KeepupUsage lists every shared usage line");

constexpr SettingLine KeepupSettings[] = {
    {"ZipName  =", &Settings.ZipName},
    {"ZipParms =", &Settings.ZipParms},
    {nullptr, nullptr},
};

void TakeZipName(StrView rest)
{
    Assign(Settings.ZipName, rest);
    DefaultZipName();
}

constexpr ProgramDesc Keepup = {
    "KEEPUP.EXE, part of the Quillion Utilities",
    "$25",
    "KEEPUP: ",
    KeepupUsage,
    "KEEPUP",
    "00:00",
    false,  // no "NOW": the default bound is today, 00:00
    true,   // the text in double quotes goes to PKZIP
    nullptr,
    TakeZipName,
    KeepupSettings,
    IsNewer,
    QueueFile,
    ListFileName,  // the list file never lists itself
    SubdirRule::Always,
    GrowMemory,
};

}  // namespace

// No heap at load: GrowMemory takes the free memory at start-up and ShrinkMemory gives
// it back before PKZIP runs, so PKZIP gets everything above the load block.
extern const LoadRequest ProgramLoad = {8192, 0};
extern const char ProgramCpuRefusal[] = "KEEPUP: needs an 80386 or later processor.\r\n$";

ShortStr<13> GeneratedZipName(const DosDate& date, const DosTime& time)
{
    ShortStr<13> name;
    Assign(name, View(ZeroPad(date.Month, 2)));
    Append(name, View(ZeroPad(date.Day, 2)));
    Append(name, View(ZeroPad(time.Hour, 2)));
    Append(name, View(ZeroPad(time.Min, 2)));
    Append(name, '.');
    Append(name, View(ZeroPad(uint16_t(date.Year - 1900), 2)));
    Append(name, 'Z');
    return name;
}

void DefaultZipName()
{
    Str& name = Settings.ZipName;
    ShortStr<2> drive;
    drive.Len = 0;
    if (name.Len == 2 && Pos(':', View(name)) == 2) {
        Assign(drive, View(name));
        name.Len = 0;
    }
    if (name.Len == 0) {
        DosDate date = DosGetDate();
        DosTime time = DosGetTime();
        Assign(name, View(drive));
        Append(name, View(GeneratedZipName(date, time)));
    }
}

extern "C" void ProgramEntry()
{
    RunStart(Keepup);
    TotalSize = 0;
    ParseParms();
    DumpSettings();
    if (!Settings.fLog)
        CreateListFile();
    WalkDrive();
    if (!Settings.fLog)
        CloseListFile();

    WriteLn();
    Write("Done with KEEPUP, ");
    Write(View(LongStr(FileCount)));
    Write(" files queued, total pre-zip size=");
    Write(View(WideStr(TotalSize)));
    WriteLn(".");
    WriteLn();

    if (Settings.fLog)
        EndLogOnly();
    RunArchiver();
}
