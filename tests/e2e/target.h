// The programs the end-to-end runner holds to the scenarios: by default this build's
// host programs, run directly; given E2E_TARGET=windows in the environment, another
// build's programs run through a launcher (the Windows programs under Wine), which see
// the sandbox's paths in their own form and skip the scenarios that depend on the host.
//   E2E_PROGRAM_DIR     the directory of the programs (default: this build's)
//   E2E_PROGRAM_SUFFIX  what follows a program's name there (".exe")
//   E2E_LAUNCHER        words run before the program (wine.sh and its prefix), blank-separated
//   E2E_STANDIN         the stand-in PKZIP to place (default: this build's)
//   E2E_TARGET          "windows": host paths handed over as Z:\..., PATH entries joined
//                       by ';', and the scenarios of tests/scenarios/windows.lst skipped
#pragma once

#include <map>
#include <string>
#include <vector>

namespace e2e {

struct Target {
    std::vector<std::string> Launcher;
    std::string ProgramDir, ProgramSuffix, Standin;
    bool Windows = false;
};

// The target of this run, read from the environment once.
const Target& RunTarget();

// A host path as the target's programs take it: unchanged on Linux; under Wine an
// absolute path on drive Z:, which Wine maps to the Linux root.
std::string TargetPath(const std::string& hostPath);
// The separator of the target's PATH entries.
char TargetPathSeparator();

// Why the scenario gives other results on this target; empty when it holds there.
// The reasons are those of the list file for the target (tests/scenarios/windows.lst:
// "NAME  reason" lines, # comments).
std::string HostDependence(const std::string& scenario);
// Every scenario of the Windows list, with its reason (whatever the target).
const std::map<std::string, std::string>& WindowsDependence();

}  // namespace e2e
