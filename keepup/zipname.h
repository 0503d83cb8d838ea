// KEEPUP's part of the command line: the archive name that the switches leave, completed
// from the clock when they leave nothing or only a drive, and the parameters for PKZIP
// between the first pair of double quotes.
#pragma once

#include "dos.h"
#include "shortstr.h"

// Parsing hook: takes the first quoted text out of the joined words into
// Backup.ZipParms (case and single blanks kept); a quote without its partner ends the
// run with error 10.
void TakeZipParms(Str& work);
// Parsing hook: what the switches leave becomes Backup.ZipName, then DefaultZipName.
void TakeZipName(StrView rest);
// Completes Backup.ZipName: an empty name, or a bare drive such as "A:", gets the
// generated name (behind the drive); any other name stays exactly as parsed.
void DefaultZipName();
// MMDDHHMM.YYZ from the given moment; YY is the year's last two digits (26 for 2026).
ShortStr<13> GeneratedZipName(const DosDate& date, const DosTime& time);
