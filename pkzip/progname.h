// The name the archiver's messages give it: the one it was run by, so that a user who
// typed keepzip reads "keepzip:". A name with a DOS program's .EXE extension (PKZIP.EXE,
// as KEEPUP runs it) is shown as DOS shows a program: in upper case without the
// extension ("PKZIP:").
#pragma once

#include <string>

std::string ProgramNameOf(const std::string& argv0);
// Set once at start, from argv[0]; "PKZIP" until then.
void SetProgramName(const char* argv0);
const char* ProgramName();
