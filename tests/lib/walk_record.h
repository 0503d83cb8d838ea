// A program description for the walker's tests whose hooks report on the console, so
// that their lines fall in order among the walker's; the same over the host back-end
// (tests/common/) and the in-memory one (tests/common/rules/).
#pragma once

#include <functional>

#include "console.h"
#include "program.h"
#include "text.h"

// Run by the file action after its line, to change the drive during the walk.
inline std::function<void()> AfterAction;

// Files whose names begin with N are not selected; those beginning with U are acted on
// but do not count, as a file the action could not act on.
inline bool RecordFilter(StrView path, const DirEntry& entry)
{
    Write("FILTER ");
    Write(path);
    Write(" ");
    WriteLn(View(entry.Name));
    return entry.Name.Text[0] != 'N';
}

inline bool RecordAction(StrView dir, StrView name, const DirEntry& entry)
{
    Write("ACTION ");
    Write(dir);
    Write(" ");
    Write(name);
    Write(" ");
    WriteLn(View(LongStr(int32_t(entry.Size))));
    if (AfterAction)
        AfterAction();
    return name.Text[0] != 'U';
}

inline ProgramDesc RecordingWalk = {
    .MessagePrefix = "TEST: ",
    .UsageFirst = "USAGE:  TEST",
    .EnvName = "WALKTEST",
    .FileFilter = RecordFilter,
    .FileAction = RecordAction,
    .ExcludedName = "SKIP.DAT",
    .Subdirs = SubdirRule::GlobalOnly,
};
