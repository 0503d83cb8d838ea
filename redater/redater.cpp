// REDATER: re-stamps the files whose names match a mask, in the current directory or
// across the whole drive. This file is its description for the shared code and its run.
#include "console.h"
#include "dos.h"
#include "mask.h"
#include "parms.h"
#include "program.h"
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
    {"Mask     =", &Mask},
    {nullptr, nullptr},
};

const ProgramDesc Redater = {
    Own.Title,
    Own.NoticeAmount,
    "REDATER: ",
    Own.UsageFirst,
    Own.UsageMore,
    "REDATER",
    "NOW",
    true,     // TimeNow
    TakeMask, // the mask word is taken as typed, before the words are joined and cleaned
    nullptr,  // nothing taken out of the joined words
    RefusePlacedMask,  // a mask naming a place is refused; the rest is dropped
    ExtraSettings,
    MatchMask,
    TouchFile,
    "REDATER.DAT",
    SubdirRule::GlobalOnly,
    nullptr,  // no start-up step
    true,     // MatchMask reads the name only
};

}  // namespace

extern "C" void ProgramEntry()
{
    RunStart(Redater);
    NewStamp = ParseParms();
    DumpSettings();
    WalkDrive();
    WriteLn();
    Write("Done with REDATER, ");
    Write(View(LongStr(FileCount)));
    WriteLn(" files \"touched\".");
    WriteLn();
    uint8_t code = ReportPassedOver();
    if (Settings.LogOnly)
        EndLogOnly(code);
    EndNormally(code);
}
