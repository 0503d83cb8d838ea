#include "program_fuzz.h"

#include <stdio.h>

#include <algorithm>

#include "parms.h"
#include "run.h"
#include "text.h"
#include "walk.h"

namespace {

constexpr uint32_t RoomUnit = 8;
constexpr const char* NoticeFirst = "If you have found this utility of benefit, please send ";
constexpr const char* NoticeLast = "code for inclusion in your own programs.";
constexpr size_t NoticeLines = 8;

std::string Text(const Str& s) { return std::string(s.Text, s.Len); }

bool StartsWith(const std::string& s, const std::string& head)
{
    return s.compare(0, head.size(), head) == 0;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// Every CR is followed by LF and every LF follows a CR; the text ends with a line end.
bool LinesEndInCrLf(const std::string& out)
{
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\r' && (i + 1 == out.size() || out[i + 1] != '\n'))
            return false;
        if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r'))
            return false;
    }
    return EndsWith(out, "\r\n");
}

// "Runtime error 101 at XXXX:XXXX." with upper-case hexadecimal digits.
bool IsFailureReport(const std::string& text)
{
    const std::string head = "Runtime error 101 at ";
    if (text.size() != head.size() + 12 || !StartsWith(text, head) || !EndsWith(text, ".\r\n"))
        return false;
    std::string where = text.substr(head.size(), 9);
    for (size_t i = 0; i < where.size(); ++i) {
        char c = where[i];
        bool ok = i == 4 ? c == ':' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (!ok)
            return false;
    }
    return true;
}

// The message line RaiseError writes for code, without the prefix; empty when the code
// has no fixed text to compare.
std::string MessageOf(int code)
{
    switch (code) {
    case 1: return "Display help only.";
    case 2: return "Too many parameters!";
    case 5: return "Invalid date=" + Text(ThisRun.Settings.DateParm) + "!";
    case 6: return "Invalid time=" + Text(ThisRun.Settings.TimeParm) + "!";
    case 9: return "PKZIP.EXE not found in directory or path!";
    case 10: return "Right quote (\") not entered with parms!";
    default: return "";
    }
}

void CheckFrame(const ProgramRules& rules, const FakeSetup& setup, const FakeResult& run)
{
    FUZZ_CHECK(std::find(rules.Codes.begin(), rules.Codes.end(), run.Exit) != rules.Codes.end(),
               setup, run);
    FUZZ_CHECK(LinesEndInCrLf(run.Stdout), setup, run);
    std::vector<std::string> lines = OutputLines(run.Stdout);
    FUZZ_CHECK(lines.size() >= 4 + NoticeLines && lines[0] == rules.Title && lines[3].empty(),
               setup, run);
    size_t notice = lines.size() - NoticeLines;
    FUZZ_CHECK(StartsWith(lines[notice], NoticeFirst) && lines.back() == NoticeLast, setup, run);
    if (run.Exit != 0) {
        // The message line, an empty line, the notice.
        FUZZ_CHECK(notice >= 2 && lines[notice - 1].empty(), setup, run);
        const std::string& message = lines[notice - 2];
        FUZZ_CHECK(StartsWith(message, rules.Prefix), setup, run);
        std::string expected = MessageOf(run.Exit);
        bool own = std::find(rules.OwnMessages.begin(), rules.OwnMessages.end(), run.Exit) !=
                   rules.OwnMessages.end();
        FUZZ_CHECK(own || expected.empty() || message == rules.Prefix + expected, setup, run);
    }
    // The refused texts: the date window as taken (8 characters, or wider only over the
    // digits of a longer year), the time window with ":00:00".
    if (run.Exit == 5) {
        std::string date = Text(ThisRun.Settings.DateParm);
        FUZZ_CHECK(date.size() <= 8 || date.find_first_not_of("0123456789", 6) == std::string::npos,
                   setup, run);
    }
    if (run.Exit == 6)
        FUZZ_CHECK(ThisRun.Settings.TimeParm.Len >= 6 && ThisRun.Settings.TimeParm.Len <= 11 &&
                   EndsWith(Text(ThisRun.Settings.TimeParm), ":00:00"), setup, run);
    FUZZ_CHECK(run.OpenHandles == 0 && run.Execs == 0 && ThisRun.FileCount == 0, setup, run);
    auto env = setup.Env.find(rules.EnvName);
    if (env != setup.Env.end() && Upper(env->second.substr(0, 255)) == "GLOBAL")
        FUZZ_CHECK(ThisRun.Settings.WholeDrive, setup, run);
}

// The same input with the input's room for standard output.
void CheckRepeat(const FakeSetup& setup, const FakeResult& full, const FakeResult& run)
{
    uint32_t room = setup.StdoutRoom;
    if (run.Broke) {
        // The run ends at once; a console failure may have come first.
        FUZZ_CHECK(run.Exit == 255 || (run.Exit == 101 && room < full.Stdout.size()), setup, run);
        FUZZ_CHECK(StartsWith(full.Stdout, run.Stdout), setup, run);
        return;
    }
    if (room >= full.Stdout.size()) {
        FUZZ_CHECK(run.Exit == full.Exit && run.Stdout == full.Stdout && run.Files == full.Files &&
                   run.AfterFailure.empty(), setup, run);
        return;
    }
    FUZZ_CHECK(run.Stdout == full.Stdout.substr(0, room), setup, run);
    std::string rest = full.Stdout.substr(room);
    // Whichever block failed, its status is the exit code.
    FUZZ_CHECK(run.Exit == 101, setup, run);
    const std::string& after = run.AfterFailure;
    size_t report = after.rfind("Runtime error ");
    if (report != std::string::npos) {
        // The rest of the failed block, then the report written past the stream.
        FUZZ_CHECK(IsFailureReport(after.substr(report)) &&
                   StartsWith(rest, after.substr(0, report)), setup, run);
    } else {
        // Only the last block, written when the stream is closed, failed: no report.
        FUZZ_CHECK(after == rest, setup, run);
    }
}

}  // namespace

void Fail(const std::string& what, const FakeSetup& setup, const FakeResult& run)
{
    fprintf(stderr, "invariant failed: %s\n  tail [%s]\n  exit %d\n  output:\n%s\n  after failure:\n%s\n",
            what.c_str(), setup.Tail.c_str(), run.Exit, run.Stdout.c_str(),
            run.AfterFailure.c_str());
    __builtin_trap();
}

FakeSetup DecodeInput(const uint8_t* data, size_t size, const char* envName)
{
    // Four separators at most: the machine bytes, last, may hold NUL bytes themselves.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && fields.size() < 5)
            fields.emplace_back();
        else
            fields.back() += char(data[i]);
    }
    FakeSetup setup;
    setup.Tail = fields[0];
    if (fields.size() > 1)
        setup.Env[envName] = fields[1];
    if (fields.size() > 2)
        setup.Env["PATH"] = fields[2];
    // A directory name holds no control characters or blanks.
    if (fields.size() > 3)
        for (char c : fields[3])
            if (uint8_t(c) > ' ')
                setup.CurrentDir += c;
    if (fields.size() > 4) {
        std::string m = fields[4];
        m.resize(9, '\0');
        auto byte = [&](size_t i) { return unsigned(uint8_t(m[i])); };
        setup.Date = DosDate{uint16_t(1980 + byte(0) % 120), uint8_t(1 + byte(1) % 12),
                             uint8_t(1 + byte(2) % 31), 0};
        setup.Time = DosTime{uint8_t(byte(3) % 24), uint8_t(byte(4) % 60), uint8_t(byte(5) % 60), 0};
        setup.StdoutIsDevice = (byte(6) & 1) != 0;
        if (byte(7) != 0)
            setup.StdoutRoom = byte(7) * RoomUnit;
        setup.BreakAt = byte(8);
    }
    return setup;
}

std::string FirstWord(const std::string& tail)
{
    std::string t = tail.substr(0, 126);
    size_t i = 0;
    while (i < t.size() && uint8_t(t[i]) <= ' ')
        ++i;
    size_t end = i;
    while (end < t.size() && uint8_t(t[end]) > ' ')
        ++end;
    return t.substr(i, end - i);
}

std::vector<std::string> OutputLines(const std::string& out)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(out.substr(at, end - at));
    return lines;
}

void RunProgram(const ProgramRules& rules, const FakeSetup& setup, const LoadRequest& load,
                void (*entry)(), CheckFn checkRun)
{
    FakeSetup full = setup;
    full.StdoutRoom = UINT32_MAX;
    full.BreakAt = 0;
    FakeResult first = FakeRun(full, load, entry);
    CheckFrame(rules, full, first);
    checkRun(full, first);
    FakeResult second = FakeRun(setup, load, entry);
    CheckRepeat(setup, first, second);
}

void CheckResolvedSettings(const FakeSetup& setup, const FakeResult& run, PackedStamp stamp,
                           bool timeNow)
{
    char today[16], now[16];
    snprintf(today, sizeof today, "%02u/%02u/%02u", unsigned(setup.Date.Month),
             unsigned(setup.Date.Day), unsigned(setup.Date.Year - 1900));
    snprintf(now, sizeof now, "%02u:%02u:%02u", unsigned(setup.Time.Hour),
             unsigned(setup.Time.Min), unsigned(setup.Time.Sec));
    std::string date = Text(ThisRun.Settings.DateParm), time = Text(ThisRun.Settings.TimeParm);
    uint16_t dateWord = uint16_t(stamp >> 16), timeWord = uint16_t(stamp);

    DateTime decoded = UnpackStamp(stamp);
    if (date == today) {
        FUZZ_CHECK(dateWord == uint16_t((setup.Date.Year - 1980) << 9 | setup.Date.Month << 5 |
                                        setup.Date.Day), setup, run);
    } else {
        // Every accepted date stamps the fields typed: a two-digit year 0 to 99 (below
        // 80 this century), or in a 10-character window a four-digit one 1980 to 2107.
        DateFields typed;
        FUZZ_CHECK(date.size() <= 10 && ReadDate(View(ThisRun.Settings.DateParm), typed), setup, run);
        int full = typed.Year;
        FUZZ_CHECK(date.size() == 10 ? full >= 1980 && full <= 2107 : full >= 1980 && full <= 2079,
                   setup, run);
        FUZZ_CHECK(decoded.Year == full && decoded.Month == typed.Month &&
                   decoded.Day == typed.Day, setup, run);
        // ... and a day the calendar has: a February 29 only in a leap year.
        bool leap = full % 4 == 0 && (full % 100 != 0 || full % 400 == 0);
        FUZZ_CHECK(!(typed.Month == 2 && typed.Day == 29) || leap, setup, run);
    }

    if (timeNow && time == now) {
        FUZZ_CHECK(timeWord == uint16_t(setup.Time.Hour << 11 | setup.Time.Min << 5 |
                                        setup.Time.Sec / 2), setup, run);
        return;
    }
    // Every accepted time stamps the hour and minute typed, PM included, second 0.
    TimeFields typed;
    FUZZ_CHECK(time.size() >= 6 && time.size() <= 11 && EndsWith(time, ":00:00") &&
               ReadTime(View(ThisRun.Settings.TimeParm), typed), setup, run);
    FUZZ_CHECK(decoded.Hour == typed.Hour && decoded.Min == typed.Min && decoded.Sec == 0 &&
               timeWord == uint16_t(typed.Hour << 11 | typed.Min << 5), setup, run);
}
