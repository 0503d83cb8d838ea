// KEEPUP's own console texts: its description shows them, and the tests' scenario engine
// expands @banner, @usage and @notice from them (with the console's, console_texts.h).
#pragma once

namespace OwnTexts {

constexpr const char Title[] = "KEEPUP.EXE, part of the Quillion Utilities";
constexpr const char NoticeAmount[] = "$25";
constexpr const char UsageFirst[] = "USAGE:  KEEPUP [zipname] [/d date] [/t time] [/L] [/h|/?] [/g] [\"zip parms\"]";
// The usage lines after the shared switch lines, ended by nullptr.
constexpr const char* const UsageMore[] = {
    "        [\"zip parms\"] = parameters to pass to PKZIP.",
    nullptr,
};

}  // namespace OwnTexts
