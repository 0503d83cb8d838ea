// REDATER's own console texts: its description shows them, and the tests' scenario engine
// expands @banner, @usage and @notice from them (with the console's, console_texts.h).
#pragma once

namespace OwnTexts {

constexpr const char Title[] = "REDATER.EXE, part of the Quillion Utilities";
constexpr const char NoticeAmount[] = "$10";
constexpr const char UsageFirst[] = "USAGE:  REDATER [/d date] [/t time] [/L] [/h|/?] [/g]";
// The usage lines after the shared switch lines, ended by nullptr.
constexpr const char* const UsageMore[] = {nullptr};

}  // namespace OwnTexts
