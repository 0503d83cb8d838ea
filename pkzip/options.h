// The archiver's command line: PKZIP [options] zipfile [@listfile ...] [files ...].
// Options may stand anywhere before "--", start with "-" or "/" (a word with a second
// "/" is a host path), and several letters may share one lead character ("-exP").
// Pure: no I/O.
#pragma once

#include <string>
#include <vector>

enum class Action { Add, Update, Freshen, Delete, List };
enum class PathMode { None, Recursed, Given };  // -p stores the recursed part, -P all

// A date bound as a DOS date word (bits 15-9 year - 1980, 8-5 month, 4-0 day).
struct DateBound {
    bool Set = false;
    bool Today = false;  // -t or -T without a date: today's date
    unsigned Word = 0;
};

struct Options {
    Action Act = Action::Add;
    bool Move = false;           // -m: delete the originals once the archive is safe
    int Level = 6;               // -e: 9 maximal, 6 normal, 3 fast, 1 super-fast, 0 store
    PathMode Paths = PathMode::None;
    bool Recurse = false;        // -r
    DateBound After, Before;     // -t on or after, -T before
    bool KeepDate = false;       // -k: the archive keeps its own date
    bool DateFromNewest = false; // -o: the archive takes its newest entry's date
    bool Encrypt = false;        // -s
    std::string Password;        // -s<password>; empty: asked for on the terminal
    bool DosNames = false;       // -8: store the DOS 8.3 names, as a DOS PKZIP would
    bool Help = false;           // --help, -h or -?: the usage, and nothing else
    bool Version = false;        // --version: the name and version, and nothing else
    std::vector<std::string> Excludes;      // -x<name>, then the lines of the -x@ lists: left out
    std::vector<std::string> ExcludeLists;  // -x@listfile names, without the "@"
    bool Hidden = false;         // -wH: hidden files too (host dot-files among them)
    bool System = false;         // -wS: system files too (mount points among them)
    bool Comment = false;        // -z: the archive's comment, read from standard input
    std::string ZipFile;         // as typed, with ".ZIP" or ".zip" when it has no extension
    std::vector<std::string> Lists;  // @listfile names, without the "@"
    bool NamesFromInput = false;     // -@: names on standard input, one a line
    std::vector<std::string> Files;  // host paths, or DOS paths with wildcards
};

struct ParseResult {
    bool Ok = false;            // with Opts.Help or Opts.Version nothing else need be set
    std::string Error;  // what was wrong, for the message before the usage
    Options Opts;
};

ParseResult ParseOptions(const std::vector<std::string>& words);

// The archive's name with an extension when its last component has none: ".ZIP" for a
// name without lower-case letters (BACKUP), ".zip" for any other (backup-2026).
std::string WithZipExtension(const std::string& name);

// The usage text, several lines, for the program run by name (progname.h).
std::string UsageText(const std::string& name);
