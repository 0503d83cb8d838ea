// DOS 8.3 names for host names: which host names show as they are (upper-cased), the
// "~N" aliases of the others, and DOS wildcard matching. Pure functions, no I/O.
#pragma once

#include <string>
#include <vector>

#include "shortstr.h"

// A DOS name as stored in a directory: up to 8 + "." + 3 characters, NUL-terminated.
struct DosName {
    char Text[13];
};

// The DOS name typed in a path component, as DOS reads it: upper-cased, the name cut
// to 8 characters and the extension to 3. False for "", ".", "..", several dots, and
// characters a DOS name cannot hold (wildcards included).
bool ParseDosName(StrView typed, DosName& name);

// DOS names for the host names of one directory, given in ascending byte order; the
// result is parallel to the input. A host name whose upper-case form is a valid 8.3
// name, and no other name's upper-case form, keeps that form. Every other name gets
// an alias: its first characters, "~", the lowest number not taken yet, and the first
// three characters of its extension, for instance LONGFI~1.TXT. Aliases are handed
// out in the order of the host names, so one directory gives the same aliases on
// every run, and they never repeat a name of the directory.
// kept (parallel to hostNames, when given) holds the names given to them before, empty
// for a name not seen then: those stay, before any name stands or is aliased, so that
// a name made beside them never moves them; the others take what is left. No name gets
// one of reserved (when given).
std::vector<DosName> AssignDosNames(const std::vector<std::string>& hostNames,
                                    const std::vector<DosName>* kept = nullptr,
                                    const std::vector<DosName>* reserved = nullptr);

// A search pattern in the 11-character form of a directory entry (name padded to 8,
// extension to 3); "*" fills the rest of its part with "?". False for a malformed
// pattern (several dots, characters no name can hold).
struct FcbPattern {
    char Text[11];
};
bool ParsePattern(StrView pattern, FcbPattern& fcb);
// Whether a DOS name ("." and ".." included) matches: "?" stands for any character,
// also for the padding, so "*" matches names without an extension only.
bool MatchPattern(const FcbPattern& fcb, const char* dosName);
