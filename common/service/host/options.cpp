/*
 * Settles a lone Linux-style option before the DOS grammar reads argv.
 */
#include "options.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void TakeHostOptions(int argc, char** argv, const char* name, const char* version)
{
    if (argc != 2)
        return;
    const char* word = argv[1];
    if (strcmp(word, "--version") == 0) {
        // _Exit need not flush stdio, so flush here; lost output exits with 1.
        int failed = printf("%s %s\n", name, version) < 0 || fflush(stdout) != 0;
        _Exit(failed);
    }
    if (strcmp(word, "--help") == 0 || strcmp(word, "-h") == 0) {
        // Static, because argv[1] still points here after the return.
        static char help[] = "/?";
        argv[1] = help;
    }
}
