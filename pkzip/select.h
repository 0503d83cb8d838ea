// From the names on the command line and in list files to the files to archive: host
// paths as the shell hands them over, else DOS paths resolved through the host DOS
// layer (the drive and the ~N aliases KEEPUP sees), wildcards expanded, and the name
// each file is stored under.
#pragma once

#include <stdint.h>
#include <sys/types.h>
#include <time.h>

#include <deque>
#include <string>
#include <vector>

#include "hostcalls.h"
#include "options.h"

struct SourceFile {
    std::string DosPath;   // as found, for messages ("C:\WORK\FILE.TXT")
    std::string HostPath;
    std::string Stored;    // the name in the archive
    uint64_t Size = 0;
    time_t Mtime = 0;
    uint32_t Stamp = 0;    // the DOS stamp: date word high, time word low
    mode_t Mode = 0;
};  // small: one for each file selected (120 bytes, four to a block of Selection::Files)

struct Selection {
    std::deque<SourceFile> Files;  // grows by blocks: never copied, never twice its size
    std::vector<std::string> Problems;  // names that reached no readable file
    // Two files under one stored name, both named in each line: an archive can keep
    // only one of them, so the run is refused whole.
    std::vector<std::string> Clashes;
    // Names skipped by rule (a directory named, a wildcard that matches no file), and
    // stored names that differ only in the case of their letters.
    std::vector<std::string> Warnings;
};

// The lines of a list file or of standard input: CR LF or LF. A line that names an
// existing host entry as it is (relative to the working directory, or absolute) is
// kept whole; in any other ";" starts a comment and blanks around the name are
// dropped. Empty lines are skipped.
std::vector<std::string> ListLines(const std::string& text);

// The stored name of a file named by its host path as typed: its base name, or with
// -P the whole path without a leading "/" and without "." and ".." steps (a ".." that
// would climb above the path's start is dropped, as unzip drops it).
std::string HostStoredName(const std::string& typed, PathMode mode);

// Whether a name given to -d names an entry, letters compared in either case: a name
// without wildcards is the entry's whole stored name or, without a "/", its base name;
// with them it matches the whole stored name, "*" across "/" too, as zip -d matches
// ("*.c" deletes src/lib/l.c), and "NAME.*" also a name without an extension.
bool MatchesEntry(const std::string& pattern, const std::string& entry);

// Where a named file lies, for the stored name: the host directory its name counts from.
struct NameBase {
    std::string Root;        // the drive's root, host path
    std::string Cwd;         // the current directory, host path
    std::string PatternDir;  // the host directory of the pattern (where it searched)
    bool Absolute = false;   // the pattern started at the root ("\" or "C:\")
};

// The stored name of a host file: without paths its base name; with -p the part below
// the directory the pattern searched; with -P the path as given: below the
// current directory for a relative name, below the root for an absolute one. Host
// names with "/" separators, or the DOS names (8.3) when asked.
std::string StoredName(const std::string& hostPath, const NameBase& base, PathMode mode, bool dosNames);

// Whether a file or an entry is left out by -x: path is the file's path below the
// current directory ("SUB/A.TXT"; below the root when it lies elsewhere) or the entry's
// stored name. A name without "\" or "/" matches the last part, one with a separator
// the whole path, "\" and "/" alike; "*" matches any run of characters ("/" too), "?"
// one, letters in either case, and a trailing ".*" a name without an extension as
// well, as DOS takes "*.*".
bool Excluded(const std::vector<std::string>& excludes, const std::string& path);

// The files of the entries named, for -u and -f given no names: each entry's name as a
// host path below the working directory, else as a DOS path (names stored with -8);
// stored under the entry's own name. An entry without its file is left out. Up to a
// stop, as SelectFiles.
Selection SelectEntries(const std::vector<std::string>& names, const Options& opts, uint32_t todayWord,
                        FileKey skip);

// Resolves every file pattern, up to a stop (stop.h), which the caller reports: first
// as a host path as written (an existing entry is that entry), else as a DOS path.
// Files that match no date bound are left out silently;
// a name that reaches no readable file (missing, unreadable, no plain file, in a
// directory not found, too long) is a problem; a wildcard that matches no file and a
// named directory are warnings. A second file under a stored name already taken is a
// clash; one whose stored name differs from an earlier one only in the case of the
// letters A to Z is a warning: both are kept, since ZIP names and host names tell them
// apart, but extracted on DOS or Windows one replaces the other. The same file named
// twice is taken once, under another stored name (a hard link) once more; a file that opts.Excludes names (Excluded) is left out silently.
// Searches skip hidden files and directories (host dot-files) unless opts.Hidden, and
// system ones (links, devices, other file systems' mount points) unless opts.System.
// The file whose key (hostcalls.h) is skip (the archive itself) is never selected.
// With -r a directory on the drive too deep for DOS paths to name all it holds is walked
// by its host names, and one that cannot be read or searched is a problem.
Selection SelectFiles(const std::vector<std::string>& patterns, const Options& opts, uint32_t todayWord,
                      FileKey skip);
