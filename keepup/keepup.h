// KEEPUP's archive name: what the command line leaves, completed with a name made from
// the clock when it leaves nothing or only a drive.
#pragma once

#include "dos.h"
#include "shortstr.h"

// Completes Settings.ZipName: an empty name, or a bare drive such as "A:", gets the
// generated name (behind the drive); any other name stays exactly as parsed.
void DefaultZipName();
// MMDDHHMM.YYZ from the given moment; the year field has three digits from 2000 on.
ShortStr<13> GeneratedZipName(const DosDate& date, const DosTime& time);
