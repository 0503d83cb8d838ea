// The usage lines that describe the switches both programs take. Each program's usage
// text is its own first line, these seven, and whatever it adds; the programs build
// their arrays from these constants so that the shared lines exist only once.
#pragma once

inline constexpr int UsageSwitchCount = 7;
inline constexpr const char* UsageSwitchLines[UsageSwitchCount] = {
    "        [/d[=]date] is in format of /d=01/01/90",
    "        [/t[=]time] is in format of /t=01:23",
    "                    NOTE: Date and Time MUST be 8 and 5 chars long",
    "                          Time is in military format (hours=0..23)",
    "        [/L]          = Show (log) files upon which to be acted",
    "        [/h|/?]       = show help",
    "        [/g]          = work globally across drive",
};
