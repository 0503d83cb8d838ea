// REDATER: re-stamps the files whose names match a mask, in the current directory or
// across the whole drive. This file is its description for the shared code and its run.
#include "console.h"
#include "dos.h"
#include "mask.h"
#include "parms.h"
#include "program.h"
#include "text.h"
#include "touch.h"
#include "usage.h"
#include "walk.h"

// Up to 640 KB of heap from the start: the directory queue may take all free memory.
extern const LoadRequest ProgramLoad = {16384, 0xA000};
extern const char ProgramCpuRefusal[] = "REDATER: needs an 80386 or later processor.\r\n$";

namespace {

const char* const Usage[] = {
    "USAGE:  REDATER [/d date] [/t time] [/L] [/h|/?] [/g]",
    UsageSwitchLines[0], UsageSwitchLines[1], UsageSwitchLines[2], UsageSwitchLines[3],
    UsageSwitchLines[4], UsageSwitchLines[5], UsageSwitchLines[6],
    nullptr,
};
static_assert(UsageSwitchCount == 7, "the usage text lists every shared line");

const SettingLine ExtraSettings[] = {
    {"Mask     =", &Settings.Mask},
    {nullptr, nullptr},
};

// The mask word is taken as typed, before the parser joins and cleans the words.
void TakeMask(StrView word) { Assign(Settings.Mask, View(NormalizeMask(word))); }

const ProgramDesc Redater = {
    "REDATER.EXE, part of the Quillion Utilities",
    "$10",
    "REDATER: ",
    Usage,
    "REDATER",
    "NOW",
    true,     // TimeNow
    false,    // QuotedParms
    TakeMask,
    nullptr,  // the rest of the command text is dropped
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
    ParseParms();
    DumpSettings();
    WalkDrive();
    WriteLn();
    Write("Done with REDATER, ");
    Write(View(LongStr(FileCount)));
    WriteLn(" files \"touched\".");
    WriteLn();
    if (Settings.fLog)
        EndLogOnly();
    EndNormally();
}
