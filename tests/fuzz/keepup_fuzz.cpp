// KEEPUP's whole run over the fake DOS layer: command tail, KEEPUP and PATH variables,
// current directory and clock from the input. The drive is empty, so a run that gets
// past parsing either lists nothing (log-only, code 0) or finds no PKZIP (code 9), unless
// its PKZIP command tail is too long (code 2); a failing list file (code 7) cannot
// happen here.
#include <algorithm>
#include <string>

#include "newer.h"
#include "backup.h"
#include "parms.h"
#include "run.h"
#include "zipname.h"
#include "program_fuzz.h"

namespace {

const ProgramRules Rules = {
    "KEEPUP", "KEEPUP.EXE, part of the Quillion Utilities", "KEEPUP: ", {0, 1, 2, 5, 6, 9, 10}, {2},
};

// The command tail PKZIP would get: ZipName, " @KEEPUP.DAT ", ZipParms.
size_t ArchiverTailLength() { return Backup.ZipName.Len + 13u + Backup.ZipParms.Len; }

std::string Text(const Str& s) { return std::string(s.Text, s.Len); }

void CheckKeepup(const FakeSetup& setup, const FakeResult& run)
{
    std::vector<std::string> lines = OutputLines(run.Stdout);
    if (run.Exit == 2) {
        // Too many parameters in parsing; or, once the settings are shown, a PKZIP command
        // tail longer than DOS passes, refused before anything is written.
        bool dumped = lines.size() > 9 && lines[4].rfind("fLog     =", 0) == 0;
        std::string message = dumped ? "KEEPUP: PKZIP parameters too long!" : "KEEPUP: Too many parameters!";
        FUZZ_CHECK(std::find(lines.begin(), lines.end(), message) != lines.end(), setup, run);
        FUZZ_CHECK(!dumped || ArchiverTailLength() > 126, setup, run);
    }
    if (run.Exit != 0 && run.Exit != 9) {
        FUZZ_CHECK(run.Files.empty(), setup, run);
        return;
    }
    // Log-only ends after the walk; otherwise the list file stays behind, empty, when no
    // PKZIP is found.
    FUZZ_CHECK(ThisRun.Settings.LogOnly == (run.Exit == 0), setup, run);
    FUZZ_CHECK(ThisRun.Settings.LogOnly ? run.Files.empty()
                             : run.Files == (std::map<std::string, std::string>{{"KEEPUP.DAT", ""}}),
               setup, run);
    CheckResolvedSettings(setup, run, Backup.LowerBound, false);

    std::string name = Text(Backup.ZipName), parms = Text(Backup.ZipParms);
    FUZZ_CHECK(!name.empty() && name.find_first_of("/ =abcdefghijklmnopqrstuvwxyz") == std::string::npos,
               setup, run);
    FUZZ_CHECK(parms.size() <= 126 && parms.find('"') == std::string::npos, setup, run);

    FUZZ_CHECK(ArchiverTailLength() <= 126, setup, run);
    FUZZ_CHECK(lines.size() > 9, setup, run);
    FUZZ_CHECK(lines[4] == std::string("fLog     =") + (ThisRun.Settings.LogOnly ? "TRUE" : "FALSE") &&
               lines[5] == std::string("fGlobal  =") + (ThisRun.Settings.WholeDrive ? "TRUE" : "FALSE") &&
               lines[6] == "DateParm =" + Text(ThisRun.Settings.DateParm) &&
               lines[7] == "TimeParm =" + Text(ThisRun.Settings.TimeParm) &&
               lines[8] == "ZipName  =" + name && lines[9] == "ZipParms =" + parms,
               setup, run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunProgram(Rules, DecodeInput(data, size, Rules.EnvName), ProgramLoad, ProgramEntry, CheckKeepup);
    return 0;
}
