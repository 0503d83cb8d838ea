// REDATER: re-stamps the files whose names match a mask, in the current directory or
// across the whole drive. This file is its description for the shared code and its run.
#include "console.h"
#include "dos.h"
#include "entry.h"
#include "mask.h"
#include "parms.h"
#include "program.h"
#include "restamp.h"
#include "run.h"
#include "text.h"
#include "own_texts.h"
#include "touch.h"
#include "walk.h"

// Up to 640 KB of heap from the start: the directory queue may take all free memory.
extern const LoadRequest ProgramLoad = {16384, 0xA000};
extern const char ProgramCpuRefusal[] = "REDATER: needs an 80386 or later processor.\r\n$";
// The first word is the mask, which may begin with "-": every word stays where typed.
extern const HostWords ProgramHostWords = HostWords::Joined;

namespace {

const SettingLine ExtraSettings[] = {
    {"Mask     =", &Restamp.Mask},
    {nullptr, nullptr},
};

const ProgramDesc Redater = {
    .Title = Own.Title,
    .NoticeAmount = Own.NoticeAmount,
    .MessagePrefix = "REDATER: ",
    .UsageFirst = Own.UsageFirst,
    .UsageMore = Own.UsageMore,
    .EnvName = "REDATER",
    .DefaultTime = "NOW",
    .TimeNow = true,
    // The mask word is taken as typed, before the words are joined and cleaned.
    .TakeFirstWord = TakeMask,
    .TakeRest = RefusePlacedMask,  // a mask naming a place is refused; the rest is dropped
    .ExtraSettings = ExtraSettings,
    .FileFilter = MatchMask,
    .FileAction = TouchFile,
    .ExcludedName = "REDATER.DAT",
    .Subdirs = SubdirRule::GlobalOnly,
    .FilterByName = true,  // MatchMask reads the name only
};

}  // namespace

RestampRun Restamp;

extern "C" void ProgramEntry()
{
    Restamp = RestampRun{};
    RunStart(Redater);
    Restamp.NewStamp = ParseParms();
    DumpSettings();
    WalkDrive();
    WriteLn();
    Write("Done with REDATER, ");
    Write(View(LongStr(ThisRun.FileCount)));
    WriteLn(" files \"touched\".");
    WriteLn();
    uint8_t code = ReportPassedOver();
    if (ThisRun.Settings.LogOnly)
        EndLogOnly(code);
    EndNormally(code);
}
