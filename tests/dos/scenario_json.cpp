// The scenario engine for runners in other languages (the DOS runner, tests/dos/): the
// scenarios as one JSON array on standard output, their standard output expanded.
//
//   scenario_json [--extra KEY,KEY...] DIR...    every *.scn of the folders
//   scenario_json [--extra KEY,KEY...] - SOURCE  one text from standard input
//
// Texts are 8-bit: every byte above 7Fh is written as \u00XX, so that a reader gets
// the same characters as from reading the file as Latin-1.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "scenario.h"  // tests/e2e/

namespace {

using e2e::Moment;
using e2e::Scenario;

std::string Quote(const std::string& text)
{
    std::string out = "\"";
    // The bytes must be unsigned: as a negative char, E9h would count as below 20h and be widened
    // to FFFFFFE9 in the format call.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Room for the six characters of one escape and the ending zero.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Joins what each returns for the items, which must already be valid JSON, since nothing is
// escaped here. No items give [].
template <class T, class F>
std::string List(const std::vector<T>& items, F each)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + each(items[i]);
    return out + "]";
}

std::string Lines(const std::vector<std::string>& lines) { return List(lines, Quote); }

// Six plain numbers from year to second, without leading zeros, as JSON does not allow them:
// 09:05:00 ends in 9,5,0.
std::string Clock(const Moment& m)
{
    return "[" + std::to_string(m.Year) + "," + std::to_string(m.Month) + "," +
           std::to_string(m.Day) + "," + std::to_string(m.Hour) + "," + std::to_string(m.Min) +
           "," + std::to_string(m.Sec) + "]";
}

// An unset value becomes null, so a reader can tell it from one that is set but empty or zero.
template <class T, class F>
std::string Maybe(const std::optional<T>& v, F show)
{
    return v ? show(*v) : std::string("null");
}

std::string Json(const Scenario& s)
{
    const e2e::ProgramTexts* program = e2e::FindProgram(s.Program);
    std::string o = "{";
    // The comma depends on o holding just the opening brace before the first field; value goes in
    // as it is and must be finished JSON.
    auto field = [&](const char* name, const std::string& value) {
        o += (o.size() > 1 ? "," : "") + Quote(name) + ":" + value;
    };
    field("name", Quote(s.Name));
    field("source", Quote(s.Source));
    field("program", Quote(s.Program));
    // A program that FindProgram does not know gives an empty name here rather than ending the
    // run.
    field("exe", Quote(program ? program->DosFile : ""));
    field("args", Quote(s.Args));
    field("env", Lines(s.Env));
    field("cwd", Quote(s.Cwd));
    field("clock", Clock(s.Clock));
    field("dirs", List(s.Dirs, [](const e2e::DirSpec& d) {
        return "{\"path\":" + Quote(d.Path) + ",\"attrs\":" + Quote(d.Attrs) + "}";
    }));
    field("files", List(s.Files, [](const e2e::FileSpec& f) {
        return "{\"path\":" + Quote(f.Path) + ",\"stamp\":" + Clock(f.Stamp) +
               ",\"size\":" + std::to_string(f.Size) + ",\"attrs\":" + Quote(f.Attrs) + "}";
    }));
    field("pkzips", List(s.Pkzips, [](const e2e::PkzipSpec& p) {
        return "{\"path\":" + Quote(p.Path) + ",\"exit\":" + std::to_string(p.Exit) +
               ",\"talks\":" + (p.Talks ? "true" : "false") + "}";
    }));
    field("exit", Maybe(s.Exit, [](int n) { return std::to_string(n); }));
    field("stamps", List(s.Stamps, [](const e2e::StampSpec& st) {
        return "{\"path\":" + Quote(st.Path) + ",\"stamp\":" + Clock(st.Stamp) + "}";
    }));
    field("absent", Lines(s.Absent));
    field("contents", List(s.Contents, [](const e2e::ContentSpec& c) {
        return "{\"path\":" + Quote(c.Path) + ",\"lines\":" + Lines(c.Lines) + "}";
    }));
    field("pkzipTail", Maybe(s.PkzipTail, Quote));
    field("pkzipList", Maybe(s.PkzipList, Lines));
    field("pkzipRan", Maybe(s.PkzipRan, Quote));
    field("only", Quote(s.Only));
    field("stdoutRoom", Maybe(s.StdoutRoom, [](long n) { return std::to_string(n); }));
    // ExpectedLines is called only when the scenario has a standard output; otherwise the field is
    // null, not an empty array.
    field("stdout", s.Stdout ? Lines(e2e::ExpectedLines(s)) : "null");
    std::string extra = "{";
    for (const auto& [key, value] : s.Extra)
        extra += (extra.size() > 1 ? "," : "") + Quote(key) + ":" + Quote(value);
    field("extra", extra + "}");
    field("errors", Lines(s.Errors));
    return o + "}";
}

}  // namespace

// Scenario errors travel in each object's errors field and do not affect the exit code, so the
// caller has to look there.
int main(int argc, char** argv)
{
    std::set<std::string> extra;
    std::vector<std::string> dirs;
    std::string stdinSource;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Without a value after it, --extra falls through to the last branch and is taken as a
        // folder; so is a lone - at the end.
        if (a == "--extra" && i + 1 < argc) {
            std::istringstream keys(argv[++i]);
            for (std::string k; std::getline(keys, k, ',');)
                extra.insert(k);
        } else if (a == "-" && i + 1 < argc) {
            stdinSource = argv[++i];
        } else {
            dirs.push_back(a);
        }
    }
    std::vector<Scenario> all;
    // A source name given after - takes precedence: folders named as well are then not loaded.
    if (!stdinSource.empty()) {
        // Stream buffer iterators keep spaces and line ends, which >> would skip.
        std::string text((std::istreambuf_iterator<char>(std::cin)), {});
        all = e2e::ParseScenarios(text, stdinSource, extra);
    } else {
        all = e2e::LoadScenarios(dirs, extra);
    }
    std::cout << List(all, Json) << "\n";
    return 0;
}
