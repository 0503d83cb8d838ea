// From the names on the command line and in list files to the files to archive: DOS
// paths resolved through the host DOS layer (the drive and the ~N aliases KEEPUP sees),
// wildcards expanded, and the name each file is stored under.
#pragma once

#include <stdint.h>
#include <sys/types.h>
#include <time.h>

#include <string>
#include <vector>

#include "options.h"

struct SourceFile {
    std::string DosPath;   // as found, for messages ("C:\WORK\FILE.TXT")
    std::string HostPath;
    std::string Stored;    // the name in the archive
    uint64_t Size = 0;
    time_t Mtime = 0;
    uint32_t Stamp = 0;    // the DOS stamp: date word high, time word low
    mode_t Mode = 0;
    dev_t Dev = 0;
    ino_t Ino = 0;
};

struct Selection {
    std::vector<SourceFile> Files;
    std::vector<std::string> Problems;  // names that reached no readable file
    // Two files under one stored name, both named in each line: an archive can keep
    // only one of them, so the run is refused whole.
    std::vector<std::string> Clashes;
    // Names skipped by rule (a directory named, a wildcard that matches no file), and
    // stored names that differ only in the case of their letters.
    std::vector<std::string> Warnings;
};

// The lines of a list file: CR LF or LF, ";" starts a comment, blanks around a name
// dropped, empty lines skipped.
std::vector<std::string> ListLines(const std::string& text);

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

// Resolves every file pattern, up to a stop (stop.h), which the caller reports. Files that match no date bound are left out silently;
// a name that reaches no readable file (missing, unreadable, no plain file, in a
// directory not found, too long) is a problem; a wildcard that matches no file and a
// named directory are warnings. A second file under a stored name already taken is a
// clash; one whose stored name differs from an earlier one only in the case of the
// letters A to Z is a warning: both are kept, since ZIP names and host names tell them
// apart, but extracted on DOS or Windows one replaces the other. The same file named
// twice is taken once. Files with the device and inode of skip (the archive itself)
// are never selected.
Selection SelectFiles(const std::vector<std::string>& patterns, const Options& opts, uint32_t todayWord,
                      dev_t skipDev, ino_t skipIno);
