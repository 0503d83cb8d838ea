// Programs run straight from their file through CreateProcessW (process.h), never
// through a shell, after the layer's checks of the path and the tail.
#include "backend.h"
#include "breaks.h"
#include "drive.h"
#include "execrules.h"
#include "longpath.h"
#include "process.h"
#include "status.h"
#include "vectors.h"
#include "widetext.h"

namespace {

uint16_t Run(StrView path, StrView tail, ChildExit& ended)
{
    FilePlace file;
    if (uint16_t status = CheckExec(path, tail, file))
        return status;
    if (HostKindOf(file.HostPath) != HostKind::File)
        return AccessDenied;  // a directory, or a link that is not followed
    RecordRun(tail);
    SendStdOutput();  // the child writes after what this program wrote
    std::wstring program = WideText(file.HostPath);
    HoldBreaks();  // Ctrl-C is the child's while it runs
    DWORD error = RunChild(LongPath(program), ChildCommandLine(program, tail), ended);
    HeedBreaks();
    return error == 0 ? 0 : StatusOf(error);
}

} // namespace

uint16_t DosExec(StrView path, StrView tail, ChildExit& ended)
{
    CheckBreak();
    uint16_t status = Run(path, tail, ended);
    ForgetDirs();  // the child may have changed any directory
    CheckBreak();
    return status;
}
