// LISTER's own console texts (the form and the shared rest: console_texts.h).
#pragma once
#include "console_texts.h"
constexpr OwnTexts Own{"LISTER.EXE, a test program", "$0",
                       "USAGE:  LISTER [/d date] [/t time] [/L] [/h|/?] [/g]", NoUsageMore};
