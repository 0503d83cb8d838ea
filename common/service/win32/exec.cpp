// Programs run straight from their file through CreateProcessW (process.h), never
// through a shell, after the layer's checks of the path and the tail.
#include "backend.h"
#include "breaks.h"
#include "drive.h"
#include "execrules.h"
#include "longpath.h"
#include "namesfile.h"
#include "process.h"
#include "status.h"
#include "vectors.h"
#include "widetext.h"

// Runs the program of DosExec after the layer's checks; the child may change any
// directory, so the drive's cache is dropped once it has ended.
uint16_t DosExec(StrView path, StrView tail, ChildExit& ended)
{
    CheckBreak();
    FilePlace file;
    uint16_t status = CheckExec(path, tail, file);
    if (status == 0 && HostKindOf(file.HostPath) != HostKind::File)
        status = AccessDenied;  // a directory, or a link that is not followed
    if (status == 0) {
        RecordRun(tail);
        SendStdOutput();  // the child writes after what this program wrote
        std::wstring program = WideText(file.HostPath);
        DWORD error;
        {
            NamesForChild names;  // so that the names this run gave reach the same files there
            HoldBreaks();         // Ctrl-C is the child's while it runs
            error = RunChild(LongPath(program), ChildCommandLine(program, tail), ended);
            HeedBreaks();
        }
        ForgetDirs();
        status = error == 0 ? 0 : StatusOf(error);
    }
    CheckBreak();
    return status;
}
