// One archiver run from the parsed options to the exit code.
#pragma once

#include "options.h"

int RunArchiver(const Options& opts);
