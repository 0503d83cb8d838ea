// REDATER's whole run over the fake DOS layer: command tail, REDATER variable, current
// directory and clock from the input. The drive is empty, so every run that gets past
// parsing stamps nothing and ends with code 0.
#include <algorithm>
#include <string>

#include "mask.h"
#include "parms.h"
#include "restamp.h"
#include "run.h"
#include "program_fuzz.h"
#include "touch.h"

namespace {

const ProgramRules Rules = {
    "REDATER", "REDATER.EXE, part of the Quillion Utilities", "REDATER: ", {0, 1, 2, 5, 6}, {2},
};

std::string Text(const Str& s) { return std::string(s.Text, s.Len); }

void CheckRedater(const FakeSetup& setup, const FakeResult& run)
{
    // The mask is made of word 1 as typed, before anything can fail.
    std::string word = FirstWord(setup.Tail);
    ShortStr<12> mask = NormalizeMask(StrView{word.data(), uint8_t(word.size())});
    FUZZ_CHECK(Restamp.Mask.Len == 12 && Text(Restamp.Mask) == std::string(mask.Text, mask.Len),
               setup, run);
    FUZZ_CHECK(run.Files.empty(), setup, run);
    if (run.Exit == 2) {
        // Too many parameters, or a mask word (not a switch) that names a drive or a
        // directory: its files would not be the ones stamped.
        bool placed = !word.empty() && word[0] != '/' && word.find_first_of(":\\") != std::string::npos;
        std::vector<std::string> lines = OutputLines(run.Stdout);
        std::string message = "REDATER: Too many parameters!";
        if (placed && std::find(lines.begin(), lines.end(), message) == lines.end())
            message = "REDATER: No drive or directory allowed in mask!";
        FUZZ_CHECK(std::find(lines.begin(), lines.end(), message) != lines.end(), setup, run);
    }
    if (run.Exit != 0)
        return;
    FUZZ_CHECK(word.empty() || word[0] == '/' || word.find_first_of(":\\") == std::string::npos,
               setup, run);
    CheckResolvedSettings(setup, run, Restamp.NewStamp, true);

    std::vector<std::string> lines = OutputLines(run.Stdout);
    FUZZ_CHECK(lines.size() > 12, setup, run);
    FUZZ_CHECK(lines[4] == std::string("fLog     =") + (ThisRun.Settings.LogOnly ? "TRUE" : "FALSE") &&
               lines[5] == std::string("fGlobal  =") + (ThisRun.Settings.WholeDrive ? "TRUE" : "FALSE") &&
               lines[6] == "DateParm =" + Text(ThisRun.Settings.DateParm) &&
               lines[7] == "TimeParm =" + Text(ThisRun.Settings.TimeParm) &&
               lines[8] == "Mask     =" + Text(Restamp.Mask) &&
               lines[9] == "PROCESSING: " + (ThisRun.Settings.WholeDrive ? std::string("\\") : setup.CurrentDir.substr(0, 67)),
               setup, run);
    FUZZ_CHECK(lines[10].empty() && lines[11] == "Done with REDATER, 0 files \"touched\".", setup, run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunProgram(Rules, DecodeInput(data, size, Rules.EnvName), ProgramLoad, ProgramEntry, CheckRedater);
    return 0;
}
