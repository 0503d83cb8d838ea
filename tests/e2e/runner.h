// Runs one scenario through a real host executable: builds its tree as drive C: in a
// fresh temporary directory, runs the program with a frozen clock, and compares what
// came out with what the scenario expects.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "scenario.h"

namespace e2e {

struct RunResult {
    std::string Stdout;  // exact bytes
    std::string Stderr;
    int Exit = -1;       // exit code, or -1 when the program died of a signal
    std::string Failure; // the run itself went wrong (exec failed, signal)
};

// A temporary directory holding the drive, the targets of system entries (symbolic
// links out of the drive) and the stand-in PKZIP's records; removed when destroyed.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& Records() const { return records_; }

    // The host path of a DOS path on drive C: ("\DOS\SUB" or "C:\DOS\SUB"); a hidden
    // directory or file is a host name that begins with ".".
    std::string HostPath(const std::string& dos) const;
    // A DOS PATH value as host PATH: each entry on drive C: becomes its host directory,
    // an entry off the drive one that the host layer drops. An empty entry stays empty,
    // which the host takes as the working directory, not as the root.
    std::string HostPathList(const std::string& dos) const;

    // Makes the scenario's directories, files and stand-in archivers; false and a
    // message when the tree cannot be made.
    bool Build(const Scenario& s, std::string& error);

    // Runs program with the arguments and the environment (DOS values) in the DOS
    // directory cwd, the clock frozen at clock; stdoutPath, when given, receives the
    // standard output instead of the result. A fileRoom of 0 or more is the file-size
    // limit of the run: standard output stores that many bytes and then fails (and so
    // does any other file the run writes past it).
    RunResult Run(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, const std::string& cwd,
                  const Moment& clock, const std::string& stdoutPath = "",
                  long fileRoom = -1) const;

private:
    std::string base_, drive_, outside_, records_;
    std::set<std::string> hidden_;  // upper-case DOS paths declared hidden
    int outsideCount_ = 0;
};

// The host executable of a program of the scenarios' program table.
std::string ProgramBinary(const std::string& program);
// The scenario's args split at blanks: the words the host hands the program.
std::vector<std::string> SplitArgs(const std::string& args);
// The standard output the scenario expects (ExpectedLines), every line ended by CR LF.
std::string ExpectedStdout(const Scenario& s);
// Every difference between the run and the scenario's expectations, one text each.
// The DOS runner (tests/dos/e2e.js) holds its runs to the same expectations with a
// checker of its own: both take the scenario and its expected output from the one engine
// (scenario.cpp), but this one reads a live host tree with stat and the stand-in's host
// records, while that one reads a FAT image back once the emulator has stopped (FAT's
// local two-second stamps), and each target's gaps (no stamp set, output taken from the
// console or the screen, a Ctrl-C typed) change what it can check there. A check the
// format gains goes into both.
std::vector<std::string> CheckRun(const Scenario& s, const Sandbox& box, const RunResult& r);
// A host file's bytes; empty when it cannot be read.
std::string Slurp(const std::string& path);

}  // namespace e2e
