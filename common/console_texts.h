// The console frame's fixed texts, the same in every program, and the form of each
// program's own (its folder's own_texts.h): the program's description shows them, and
// the scenario engine of the tests lays @banner, @usage and @notice out from both, so
// that no test holds a second copy.
#pragma once

// A program's own console texts.
struct OwnTexts {
    const char* Title;          // first banner line
    const char* NoticeAmount;   // "$25"
    const char* UsageFirst;     // the usage line that names the program and its words
    const char* const* UsageMore;  // lines after the shared switch lines, ended by nullptr
};
constexpr const char* const NoUsageMore[] = {nullptr};

namespace ConsoleTexts {

// The banner's lines after the program's title, each after one blank.
constexpr const char RightsNotice[] = "Copyright (C) 1990-1992 Quillion Software. All rights reserved.";
constexpr const char AuthorCredit[] = "Written by Orrin T. Faldwell";

// The usage lines of the switches that every program takes, between each program's
// first line and its own further lines.
constexpr const char* const SwitchUsage[] = {
    "        [/d[=]date] is in format of /d=01/01/90",
    "        [/t[=]time] is in format of /t=01:23",
    "                    NOTE: Date and Time MUST be 8 and 5 chars long",
    "                          Time is in military format (hours=0..23)",
    "        [/L]          = Show (log) files upon which to be acted",
    "        [/h|/?]       = show help",
    "        [/g]          = work globally across drive",
};

// The closing notice: the program's amount between the first line's two parts, the
// maker's address lines each after three blanks, an empty line, the closing lines.
constexpr const char NoticeBefore[] = "If you have found this utility of benefit, please send ";
constexpr const char NoticeAfter[] = " to:";
constexpr const char* const MakerAddress[] = {"Quillion Software", "Box 2741, 18 Lanternwick Row",
                                              "Harrowby Falls, Westmarch 00417"};
constexpr const char* const NoticeClosing[] = {
    "Write to the above address if you would like more information about",
    "other available utilities, licensing or availability of compiled",
    "code for inclusion in your own programs.",
};

}  // namespace ConsoleTexts
