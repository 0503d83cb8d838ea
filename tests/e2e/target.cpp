/*
 * Turns the environment into a description of the programs under test, and host paths into the
 * form those programs take. The settings and the list of skipped scenarios are each read on first
 * use and then kept for the whole process, so a later change to either has no effect.
 */
#include "target.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace e2e {

namespace {

std::string Env(const char* name, const std::string& otherwise)
{
    // A variable that is set but empty counts as given: the default stands in only when the
    // variable is absent.
    const char* value = std::getenv(name);
    return value != nullptr ? value : otherwise;
}

Target ReadTarget()
{
    Target t;
    std::istringstream words(Env("E2E_LAUNCHER", ""));
    for (std::string w; words >> w;)
        t.Launcher.push_back(w);
    t.ProgramDir = Env("E2E_PROGRAM_DIR", PROGRAM_DIR);
    t.ProgramSuffix = Env("E2E_PROGRAM_SUFFIX", "");
    t.Standin = Env("E2E_STANDIN", PKZIP_STANDIN_BIN);
    t.Windows = Env("E2E_TARGET", "") == "windows";
    return t;
}

std::map<std::string, std::string> ReadDependence()
{
    std::map<std::string, std::string> reasons;
    std::ifstream in(std::string(SCENARIO_DIR) + "/windows.lst");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name, reason;
        if (!(words >> name) || name[0] == '#')
            continue;
        // A name without a reason still gets an entry, with an empty text.
        std::getline(words >> std::ws, reason);
        reasons[name] = reason;
    }
    return reasons;
}

}  // namespace

const Target& RunTarget()
{
    static const Target target = ReadTarget();
    return target;
}

std::string TargetPath(const std::string& hostPath)
{
    // Only absolute paths are rewritten: "/tmp/a" becomes "Z:\tmp\a", while a relative or empty
    // one passes unchanged.
    if (!RunTarget().Windows || hostPath.empty() || hostPath[0] != '/')
        return hostPath;
    std::string path = "Z:" + hostPath;
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

char TargetPathSeparator() { return RunTarget().Windows ? ';' : ':'; }

const std::map<std::string, std::string>& WindowsDependence()
{
    static const std::map<std::string, std::string> reasons = ReadDependence();
    return reasons;
}

std::string HostDependence(const std::string& scenario)
{
    auto it = WindowsDependence().find(scenario);
    return !RunTarget().Windows || it == WindowsDependence().end() ? std::string() : it->second;
}

}  // namespace e2e
