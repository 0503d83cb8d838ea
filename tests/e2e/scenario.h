// The end-to-end scenarios of tests/scenarios/*.scn (format: tests/scenarios/FORMAT.md),
// read into plain records. Parsing never throws: a malformed line is kept as an error
// of its scenario, so that the scenario's own test case fails and names it.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
};

struct StampSpec {
    std::string Path;
    Moment Stamp;
};

struct ContentSpec {
    std::string Path;
    std::vector<std::string> Lines;
};

struct Scenario {
    std::string Source;  // file name and line of "=== NAME", for messages
    std::string Name;
    std::string Program;  // "keepup" or "redater"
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
    std::vector<std::string> Errors;      // malformed lines
};

// Every scenario of every *.scn file in dir, files in name order.
std::vector<Scenario> LoadScenarios(const std::string& dir);
// Scenarios of one text; source names the file in messages.
std::vector<Scenario> ParseScenarios(const std::string& text, const std::string& source);

bool ParseMoment(const std::string& text, Moment& out);

}  // namespace e2e
