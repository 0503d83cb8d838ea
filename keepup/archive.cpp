#include "archive.h"

#include "console.h"
#include "dos.h"
#include "errors.h"
#include "handback.h"
#include "listfile.h"
#include "locate.h"
#include "walk.h"
#include "zipname.h"

void RunArchiver()
{
    WriteLn("Calling PKZIP");
    // Only a PKZIP.EXE is run: a PKZIP.COM or .BAT found first ends the run with error
    // 9, even when a PKZIP.EXE lies further on. The test looks for ".EXE" anywhere in
    // the path, so a directory such as C:\X.EXE\ passes it as well; the path checked is
    // the path run.
    Str program = FindProgram(View("PKZIP"));
    if (program.Len == 0 || Pos(View(".EXE"), View(program)) == 0)
        RaiseError(ErrNoArchiver, "PKZIP.EXE not found in directory or path!");

    ShrinkMemory();

    Str tail = ZipName;
    Append(tail, " @");
    Append(tail, ListFileName);
    Append(tail, ' ');
    Append(tail, View(ZipParms));
    // PKZIP writes to the same standard output: KEEPUP's lines must be out before it.
    FlushOutput();
    CheckIoStatus(DosExec(View(program), View(tail)));
    CheckIoStatus(DosErase(View(ListFileName)));
    EndNormally(ReportPassedOver());
}
