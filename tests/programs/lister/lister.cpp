// LISTER: a third program on the shared core, made only to show that one needs nothing
// but its own folder and one CMake line. It lists every file it walks with its size.
#include "console.h"
#include "dos.h"
#include "entry.h"
#include "parms.h"
#include "program.h"
#include "run.h"
#include "text.h"
#include "own_texts.h"
#include "walk.h"

// No heap asked for at load beyond a small one: the queue of a test tree.
extern const LoadRequest ProgramLoad = {8192, 0x100};
extern const char ProgramCpuRefusal[] = "LISTER: needs an 80386 or later processor.\r\n$";
extern const HostWords ProgramHostWords = HostWords::Joined;

namespace {

bool EveryFile(StrView, const DirEntry&) { return true; }

bool ListFile(StrView dir, StrView name, const DirEntry& entry)
{
    Write("FILE: ");
    Write(dir);
    Write(name);
    Write(" ");
    WriteLn(View(LongStr(int32_t(entry.Size))));
    return true;
}

const ProgramDesc Lister = {
    .Title = Own.Title,
    .NoticeAmount = Own.NoticeAmount,
    .MessagePrefix = "LISTER: ",
    .UsageFirst = Own.UsageFirst,
    .UsageMore = Own.UsageMore,
    .EnvName = "LISTER",
    .FileFilter = EveryFile,
    .FileAction = ListFile,
    .Subdirs = SubdirRule::GlobalOnly,
};

}  // namespace

extern "C" void ProgramEntry()
{
    RunStart(Lister);
    ParseParms();
    DumpSettings();
    WalkDrive();
    Write("Listed ");
    Write(View(LongStr(ThisRun.FileCount)));
    WriteLn(" files.");
    EndNormally(ReportPassedOver());
}
