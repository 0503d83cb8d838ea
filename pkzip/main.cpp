// PKZIP for the host: the archiver KEEPUP runs, over the same host DOS layer, so that
// every DOS path KEEPUP lists reaches its file.
#include <stdio.h>

#include <string>
#include <vector>

#include "exitcodes.h"
#include "host.h"
#include "hostcalls.h"
#include "options.h"
#include "progname.h"
#include "run.h"
#include "stop.h"

int main(int argc, char** argv)
{
    // The words are read here, not as a DOS command tail: a shell hands over more than
    // its 126 characters (*.txt, a find list).
    std::vector<std::string> words = StartOnHost(argc, argv);
    std::string program = words[0];  // the start keeps it for the run
    std::vector<char*> name = {program.data(), nullptr};
    HostStart(1, name.data(), LoadRequest{8192, 0});
    SetProgramName(program.c_str());
    words.erase(words.begin());
    ParseResult parsed = ParseOptions(words);
    if (!parsed.Ok) {
        fprintf(stderr, "%s: %s\n%s", ProgramName(), parsed.Error.c_str(), UsageText(ProgramName()).c_str());
        fprintf(stderr, "%s: %s\n", ProgramName(), ExitMessage(ExitBadParameters));
        return ExitBadParameters;
    }
    if (parsed.Opts.Help) {
        fputs(UsageText(ProgramName()).c_str(), stdout);
        return ExitDone;
    }
    if (parsed.Opts.Version) {
        bool failed = printf("%s %s\n", ARCHIVER_NAME, PROJECT_VERSION) < 0 || fflush(stdout) != 0;
        return failed ? ExitDiskFull : ExitDone;
    }
    CatchStops();
    int code = RunArchiver(parsed.Opts);
    fflush(stdout);
    return code;
}
