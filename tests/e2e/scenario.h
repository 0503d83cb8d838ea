// The one scenario engine of every target: the end-to-end scenarios of
// tests/scenarios/*.scn (format: tests/scenarios/FORMAT.md) read into plain records,
// and what a run must print expanded from them. The host runner uses it directly, the
// DOS runner through scenario_json. Parsing never throws: a malformed line is kept as
// an error of its scenario, so that the scenario's own test case fails and names it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console_texts.h"  // common/

namespace e2e {

// "YYYY-MM-DD HH:MM:SS" as broken-down fields; the tests treat it as UTC.
struct Moment {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0;
};

struct DirSpec {
    std::string Path;   // DOS path, "\DOS\SUB"
    std::string Attrs;  // letters h, s, r
};

struct FileSpec {
    std::string Path;
    Moment Stamp;
    long Size = 0;
    std::string Attrs;
};

// The host permission bits of a file (the DOS build has none).
struct ModeSpec {
    std::string Path;
    unsigned Mode = 0;
};

struct PkzipSpec {
    std::string Path;   // "\UTIL\PKZIP.EXE"
    int Exit = 0;
    bool Talks = false; // writes a line of its own to standard output
};

struct StampSpec {
    std::string Path;
    Moment Stamp;
};

struct ContentSpec {
    std::string Path;
    std::vector<std::string> Lines;
};

// A program as the program record gives it (add_program): its names and its own texts
// from its folder's own_texts.h. CMake writes one row per recorded program
// (cmake/program-table.cmake); the table ends with nullptr.
struct ProgramSource {
    const char* Name;
    const char* DosFile;
    OwnTexts Texts;
};
extern const ProgramSource* const ProgramSources[];

// A program the scenarios can run: its executables and the texts that @banner, @usage
// and @notice stand for, its own texts laid out with the console's as the console shows
// them. One row each, so a program the record lacks is an error of the scenario that
// names it.
struct ProgramTexts {
    std::string Name;      // as "program:" names it, and its host executable
    std::string DosFile;   // "KEEPUP.EXE"
    std::vector<std::string> Banner, Usage, Notice;
};
const ProgramTexts* FindProgram(const std::string& name);

struct Scenario {
    std::string Source;  // file name and line of "=== NAME", for messages
    std::string Name;
    std::string Program;  // a name of the program table
    std::string Args;
    std::vector<std::string> Env;  // "NAME=value", DOS values
    std::string Cwd = "\\";
    Moment Clock{2026, 12, 22, 10, 30, 0};
    std::vector<DirSpec> Dirs;
    std::vector<FileSpec> Files;
    std::vector<ModeSpec> Modes;
    std::vector<PkzipSpec> Pkzips;
    std::optional<int> Exit;
    std::vector<StampSpec> Stamps;
    std::vector<std::string> Absent;
    std::vector<ContentSpec> Contents;
    std::optional<std::string> PkzipTail;
    std::optional<std::vector<std::string>> PkzipList;
    std::optional<std::string> PkzipRan;  // DOS path, or "none"
    std::string Only;                     // "", "host" or "dos"
    std::optional<std::vector<std::string>> Stdout;
    std::optional<long> StdoutRoom;       // standard output stores this many bytes, then fails
    std::map<std::string, std::string> Extra;  // the keys that only the caller's runner reads
    std::vector<std::string> Errors;      // malformed lines
};

// Every scenario of every *.scn file in the folders, files in name order within each.
// extraKeys are keys of one runner (the DOS runner's heap:, break:, ...): their values
// go to Extra as they stand; any other unknown key is an error.
std::vector<Scenario> LoadScenarios(const std::vector<std::string>& dirs,
                                    const std::set<std::string>& extraKeys = {});
// Scenarios of one text; source names the file in messages.
std::vector<Scenario> ParseScenarios(const std::string& text, const std::string& source,
                                     const std::set<std::string>& extraKeys = {});

// The standard output the scenario expects, one text per line: @banner, @usage and
// @notice expanded, "~ " dropped, @today as the clock's MM/DD/YY. Any other "@" word
// (@where) is the runner's.
std::vector<std::string> ExpectedLines(const Scenario& s);

bool ParseMoment(const std::string& text, Moment& out);

}  // namespace e2e
