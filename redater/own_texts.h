// REDATER's own console texts (the form and the shared rest: console_texts.h).
#pragma once
#include "console_texts.h"
constexpr OwnTexts Own{"REDATER.EXE, part of the Quillion Utilities", "$10",
                       "USAGE:  REDATER [/d date] [/t time] [/L] [/h|/?] [/g]", NoUsageMore};
