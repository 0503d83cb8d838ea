// REDATER's file action: gives a selected file the requested stamp, or in log-only
// mode only names it.
#pragma once

#include "dos.h"
#include "shortstr.h"

// Every touched file gets Restamp.NewStamp.
// Only the stamp changes: the file is opened for reading and writing but neither read
// nor written. A file that cannot be opened, whose stamp is refused or whose close
// fails, is skipped without a line and does not count; a listed or stamped one counts.
bool TouchFile(StrView dir, StrView name, const DirEntry& entry);
