// PKZIP for the host: the archiver KEEPUP runs, over the same host DOS layer, so that
// every DOS path KEEPUP lists reaches its file.
#include <stdio.h>

#include <string>
#include <vector>

#include "exitcodes.h"
#include "host.h"
#include "options.h"
#include "run.h"
#include "stop.h"

int main(int argc, char** argv)
{
    HostStart(argc, argv, LoadRequest{8192, 0});
    std::vector<std::string> words(argv + 1, argv + argc);
    ParseResult parsed = ParseOptions(words);
    if (!parsed.Ok) {
        fprintf(stderr, "PKZIP: %s\n%s", parsed.Error.c_str(), UsageText());
        fprintf(stderr, "PKZIP: %s\n", ExitMessage(ExitBadParameters));
        return ExitBadParameters;
    }
    if (parsed.Opts.Help) {
        fputs(UsageText(), stdout);
        return ExitDone;
    }
    CatchStops();
    int code = RunArchiver(parsed.Opts);
    fflush(stdout);
    return code;
}
