#include "archive.h"

#include "backup.h"
#include "console.h"
#include "dos.h"
#include "errors.h"
#include "handback.h"
#include "listfile.h"
#include "locate.h"
#include "run.h"
#include "text.h"
#include "walk.h"

namespace {

// The code a PKZIP broken off by Ctrl-C or a critical error (on the host: by a signal)
// is shown with: it gave none, and 255 is what a run broken off by Ctrl-C ends with here.
constexpr uint8_t BrokenOffCode = ErrBreak;

// PKZIP's "nothing to do" (Info-ZIP zip uses the same code): an empty list file gives
// it nothing to add, so after a walk that queued no file it is no failed backup.
constexpr uint8_t NothingToDoCode = 12;

// ZipName, the list file after "@" and ZipParms, one blank between them and nothing
// quoted. Kept to 255 characters, which only a tail far too long for DOS exceeds.
Str ArchiverTail()
{
    Str tail = Backup.ZipName;
    Append(tail, " @");
    Append(tail, ListFileName);
    Append(tail, ' ');
    Append(tail, View(Backup.ZipParms));
    return tail;
}

uint8_t ExitCodeOf(const ChildExit& ended)
{
    bool own = ended.How == ChildEnd::Normal || ended.How == ChildEnd::Resident;
    return own ? ended.Code : BrokenOffCode;
}

// A non-zero code is a failure, but for the one PKZIP gives an empty list file.
bool ArchiverFailed(uint8_t code)
{
    return code != 0 && !(code == NothingToDoCode && ThisRun.FileCount == 0);
}

}  // namespace

void CheckArchiverTail()
{
    if (ArchiverTail().Len > DosTailMax)
        RaiseError(ErrTailTooLong, "PKZIP parameters too long!");
}

void RunArchiver()
{
    WriteLn("Calling PKZIP");
    // Only a PKZIP.EXE is run: a PKZIP.COM or .BAT found first ends the run with error
    // 9, even when a PKZIP.EXE lies further on. The test looks for ".EXE" anywhere in
    // the path, so a directory such as C:\X.EXE\ passes it as well; the path checked is
    // the path run.
    Str program = FindProgram(View("PKZIP"));
    if (program.Len == 0 || Pos(View(".EXE"), View(program)) == 0) {
        KeepListFile();
        RaiseError(ErrNoArchiver, "PKZIP.EXE not found in directory or path!");
    }

    ShrinkMemory();

    Str tail = ArchiverTail();
    // PKZIP writes to the same standard output: KEEPUP's lines must be out before it.
    FlushOutput();
    ChildExit ended;
    uint16_t started = DosExec(View(program), View(tail), ended);
    if (started != 0)
        KeepListFile();
    CheckIoStatus(started);
    uint8_t pkzipCode = ExitCodeOf(ended);
    bool failed = ArchiverFailed(pkzipCode);
    // Said before the list file is erased, so that a failing erase cannot hide it.
    if (failed) {
        WriteLn();
        WriteMessage("PKZIP ended with exit code ", View(LongStr(pkzipCode)), "!");
        WriteLn();
    }
    EraseListFile();
    // The run's one exit code: a failed PKZIP first, then a walk that passed over some.
    uint8_t walkCode = ReportPassedOver();
    EndNormally(failed ? uint8_t(ErrArchiverFailed) : walkCode);
}
