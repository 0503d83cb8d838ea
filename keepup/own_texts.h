// KEEPUP's own console texts (the form and the shared rest: console_texts.h).
#pragma once
#include "console_texts.h"
constexpr const char* const KeepupUsageMore[] = {
    "        [\"zip parms\"] = parameters to pass to PKZIP.", nullptr};
constexpr OwnTexts Own{
    "KEEPUP.EXE, part of the Quillion Utilities", "$25",
    "USAGE:  KEEPUP [zipname] [/d date] [/t time] [/L] [/h|/?] [/g] [\"zip parms\"]",
    KeepupUsageMore};
