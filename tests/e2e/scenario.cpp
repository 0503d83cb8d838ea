/*
 * Turns the text of scenario files into Scenario records and works out the standard output each
 * one expects. LoadScenarios reads the .scn files, ParseScenarios hands their text to a
 * line-by-line Parser, and mistakes are gathered in the Errors of the scenario they belong to
 * instead of ending the parse. ExpectedLines later expands the markers in a scenario's stdout
 * block with the texts of its program, taken from a table built once on first use.
 */
#include "scenario.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>

namespace e2e {

namespace {

// Splits at white space and yields no empty word, so the key checks may read w[0][0] once w is
// known to hold a word.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// A value or block line may end in "|" to show trailing blanks; the "|" is not part
// of the text. Without it, trailing blanks of a value are dropped (editors strip them).
std::string BlockLine(const std::string& line)
{
    // One bar goes and no more: "a  |" keeps its two blanks, and "a||" gives "a|". Blanks without
    // a bar stay here, unlike in Value.
    if (!line.empty() && line.back() == '|')
        return line.substr(0, line.size() - 1);
    return line;
}

// Leading blanks go in either case, trailing ones only without a closing bar: " x  " gives "x",
// and " x  |" gives "x  ".
std::string Value(const std::string& raw)
{
    size_t start = raw.find_first_not_of(" \t");
    if (start == std::string::npos)
        return "";
    std::string v = raw.substr(start);
    if (!v.empty() && v.back() == '|')
        return v.substr(0, v.size() - 1);
    size_t end = v.find_last_not_of(" \t");
    return v.substr(0, end + 1);
}

bool ParseInt(const std::string& text, long& out)
{
    // strtol stops at once in an empty text, at its end, which the test below would take for a
    // good 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

// The words are a path from the root, a date and a time. Longer lists pass, so callers check the
// exact count themselves.
bool ParsePathStamp(const std::vector<std::string>& w, Moment& stamp)
{
    return w.size() >= 3 && !w[0].empty() && w[0][0] == '\\' &&
           ParseMoment(w[1] + " " + w[2], stamp);
}

bool ValidAttrs(const std::string& a)
{
    return a.find_first_not_of("hsr") == std::string::npos;
}

// Lays out a program's texts from its own lines and the shared ones. Usage is its first line, the
// common switches and then its further lines, whose array must end in a null pointer.
ProgramTexts Laid(const ProgramSource& p)
{
    using namespace ConsoleTexts;
    const OwnTexts& own = p.Texts;
    ProgramTexts t{p.Name, p.DosFile, {own.Title, std::string(" ") + RightsNotice,
                                       std::string(" ") + AuthorCredit, ""},
                   {own.UsageFirst}, {NoticeBefore + std::string(own.NoticeAmount) + NoticeAfter}};
    t.Usage.insert(t.Usage.end(), std::begin(SwitchUsage), std::end(SwitchUsage));
    for (const char* const* line = own.UsageMore; *line != nullptr; ++line)
        t.Usage.push_back(*line);
    for (const char* line : MakerAddress)
        t.Notice.push_back(std::string("   ") + line);
    t.Notice.push_back("");
    t.Notice.insert(t.Notice.end(), std::begin(NoticeClosing), std::end(NoticeClosing));
    return t;
}

// Built on the first call and kept until the process ends, so the pointers that FindProgram
// returns stay valid.
const std::vector<ProgramTexts>& Programs()
{
    static const std::vector<ProgramTexts> table = [] {
        std::vector<ProgramTexts> all;
        for (const ProgramSource* const* p = ProgramSources; *p != nullptr; ++p)
            all.push_back(Laid(**p));
        return all;
    }();
    return table;
}

// Each line goes to the open block, starts a scenario, is skipped, or is handed to Key, which
// fills the latest scenario.
class Parser {
public:
    Parser(const std::string& source, const std::set<std::string>& extraKeys)
        : source_(source), extraKeys_(extraKeys) {}

    std::vector<Scenario> Parse(const std::string& text)
    {
        std::istringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Tested first, so that "===", "#" and empty lines inside a block are plain text. Only
            // a lone "." ends the block; a text line of one dot is written ".|".
            if (block_ != nullptr) {
                if (line == ".")
                    block_ = nullptr;
                else
                    block_->push_back(BlockLine(line));
                continue;
            }
            if (line.rfind("===", 0) == 0) {
                Scenario s;
                s.Name = Value(line.substr(3));
                s.Source = source_ + ":" + std::to_string(number);
                // No block is open here, so growing the vector cannot leave block_ pointing into a
                // scenario that has moved.
                scenarios_.push_back(s);
                continue;
            }
            if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t") == std::string::npos)
                continue;
            if (scenarios_.empty())
                continue;  // text ahead of the first scenario is commentary
            Key(line, number);
        }
        if (block_ != nullptr)
            Error(number, "block not ended by a line \".\"");
        return scenarios_;
    }

private:
    void Error(int number, const std::string& what)
    {
        if (!scenarios_.empty())
            scenarios_.back().Errors.push_back(source_ + ":" + std::to_string(number) + ": " + what);
    }

    // Cuts at the first colon, so a value may hold more of them, as a clock does. The branches
    // check their value and set ok; a false ok ends in one "bad line" error at the bottom.
    void Key(const std::string& line, int number)
    {
        Scenario& s = scenarios_.back();
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            Error(number, "not a key line: " + line);
            return;
        }
        std::string key = line.substr(0, colon);
        std::string value = Value(line.substr(colon + 1));
        std::vector<std::string> w = Words(value);
        long n = 0;
        bool ok = true;
        if (key == "program") {
            s.Program = value;
            ok = FindProgram(value) != nullptr;
        } else if (key == "args") {
            s.Args = value;
        } else if (key == "env") {
            s.Env.push_back(value);
            ok = value.find('=') != std::string::npos && value[0] != '=';
        } else if (key == "cwd") {
            s.Cwd = value;
            ok = !value.empty() && value[0] == '\\';
        } else if (key == "clock") {
            ok = ParseMoment(value, s.Clock);
        } else if (key == "dir") {
            ok = !w.empty() && w.size() <= 2 && w[0][0] == '\\' &&
                 (w.size() == 1 || ValidAttrs(w[1]));
            if (ok)
                s.Dirs.push_back({w[0], w.size() == 2 ? w[1] : ""});
        } else if (key == "file") {
            FileSpec f;
            ok = (w.size() == 4 || w.size() == 5) && ParsePathStamp(w, f.Stamp) &&
                 ParseInt(w[3], f.Size) && f.Size >= 0 && (w.size() == 4 || ValidAttrs(w[4]));
            if (ok) {
                f.Path = w[0];
                f.Attrs = w.size() == 5 ? w[4] : "";
                s.Files.push_back(f);
            }
        } else if (key == "mode") {
            // The digits are checked first, because stoul throws on text that has none. Base 8
            // turns "555" into 0555.
            ok = w.size() == 2 && w[0][0] == '\\' && w[1].size() >= 3 && w[1].size() <= 4 &&
                 w[1].find_first_not_of("01234567") == std::string::npos;
            if (ok)
                s.Modes.push_back({w[0], unsigned(std::stoul(w[1], nullptr, 8))});
        } else if (key == "pkzip") {
            PkzipSpec p;
            ok = !w.empty() && w.size() <= 3 && w[0][0] == '\\';
            // The words after the path may come in either order. A second "talks" falls through to
            // the exit= test and fails. Without an exit= word n is still 0, and so is the exit
            // code.
            for (size_t i = 1; ok && i < w.size(); ++i) {
                if (w[i] == "talks" && !p.Talks)
                    p.Talks = true;
                else
                    ok = w[i].rfind("exit=", 0) == 0 && ParseInt(w[i].substr(5), n);
            }
            if (ok) {
                p.Path = w[0];
                p.Exit = int(n);
                s.Pkzips.push_back(p);
            }
        } else if (key == "exit") {
            ok = ParseInt(value, n);
            s.Exit = int(n);
        } else if (key == "stamp") {
            StampSpec st;
            ok = w.size() == 3 && ParsePathStamp(w, st.Stamp);
            st.Path = ok ? w[0] : "";
            if (ok)
                s.Stamps.push_back(st);
        } else if (key == "absent") {
            ok = w.size() == 1 && w[0][0] == '\\';
            if (ok)
                s.Absent.push_back(w[0]);
        } else if (key == "content") {
            ok = w.size() == 1 && w[0][0] == '\\';
            // Added even when the path is bad, so that the block's lines have somewhere to go and
            // are not read as keys.
            s.Contents.push_back({ok ? w[0] : "", {}});
            block_ = &s.Contents.back().Lines;
        } else if (key == "pkzip-tail") {
            s.PkzipTail = value;
        } else if (key == "pkzip-list") {
            // A block without lines differs from no block: it expects an empty list, where an
            // unset one is not checked.
            s.PkzipList.emplace();
            block_ = &*s.PkzipList;
        } else if (key == "pkzip-ran") {
            s.PkzipRan = value;
            ok = value == "none" || (!value.empty() && value[0] == '\\');
        } else if (key == "stdout-room") {
            ok = ParseInt(value, n) && n >= 0;
            s.StdoutRoom = n;
        } else if (key == "only") {
            s.Only = value;
            ok = value == "host" || value == "dos";
        } else if (key == "stdout") {
            s.Stdout.emplace();
            block_ = &*s.Stdout;
        } else if (extraKeys_.count(key) != 0) {
            // A repeated key makes emplace fail, which keeps the first value and reports the line.
            ok = s.Extra.emplace(key, value).second;
        } else {
            ok = false;
        }
        if (!ok)
            Error(number, "bad line: " + line);
    }

    std::string source_;
    // A reference, so the caller's set has to outlive the parser.
    const std::set<std::string>& extraKeys_;
    std::vector<Scenario> scenarios_;
    // The lines of the open block, inside the latest scenario, or null between blocks.
    std::vector<std::string>* block_ = nullptr;
};

}  // namespace

const ProgramTexts* FindProgram(const std::string& name)
{
    for (const ProgramTexts& p : Programs())
        if (p.Name == name)
            return &p;
    return nullptr;
}

// tail catches anything after the seconds: sscanf returns 6 for an exact match and 7 for
// "12:00:00x", which is refused. m may be partly overwritten when the result is false.
bool ParseMoment(const std::string& text, Moment& m)
{
    char tail = 0;
    int n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &m.Year, &m.Month, &m.Day,
                        &m.Hour, &m.Min, &m.Sec, &tail);
    return n == 6 && m.Month >= 1 && m.Month <= 12 && m.Day >= 1 && m.Day <= 31 &&
           m.Hour <= 23 && m.Min <= 59 && m.Sec <= 59;
}

std::vector<Scenario> ParseScenarios(const std::string& text, const std::string& source,
                                     const std::set<std::string>& extraKeys)
{
    std::vector<Scenario> all = Parser(source, extraKeys).Parse(text);
    for (Scenario& s : all) {
        if (s.Name.empty())
            s.Errors.push_back(s.Source + ": scenario without a name");
        if (s.Program.empty())
            s.Errors.push_back(s.Source + ": no program:");
    }
    return all;
}

std::vector<Scenario> LoadScenarios(const std::vector<std::string>& dirs,
                                    const std::set<std::string>& extraKeys)
{
    std::vector<Scenario> all;
    for (const std::string& dir : dirs) {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n.size() > 4 && n.compare(n.size() - 4, 4, ".scn") == 0)
                    names.push_back(n);
            }
            closedir(d);
        }
        // readdir promises no order, so sorting keeps the sequence of scenarios the same from run
        // to run. A directory that cannot be opened adds no names.
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            std::ifstream in(dir + "/" + n, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            std::vector<Scenario> some = ParseScenarios(text.str(), n, extraKeys);
            all.insert(all.end(), some.begin(), some.end());
        }
    }
    // Test cases are named after the scenarios, so a name may occur only once.
    std::set<std::string> seen;
    for (Scenario& s : all)
        if (!seen.insert(s.Name).second) {
            s.Errors.push_back(s.Source + ": another scenario is named " + s.Name);
            // The position in the list makes the name differ: a copy in sixth place gets
            // "_again_5", while the first scenario keeps its name.
            s.Name += "_again_" + std::to_string(&s - all.data());
        }
    return all;
}

std::vector<std::string> ExpectedLines(const Scenario& s)
{
    std::vector<std::string> lines;
    if (!s.Stdout)
        return lines;
    const ProgramTexts* program = FindProgram(s.Program);
    char today[40];
    // The year is counted from 1900: 1996-03-07 gives 03/07/96, and a clock in 2000 gives 100 as
    // its year.
    std::snprintf(today, sizeof today, "%02d/%02d/%02d", s.Clock.Month, s.Clock.Day,
                  s.Clock.Year - 1900);
    for (const std::string& line : *s.Stdout) {
        const std::vector<std::string>* block = nullptr;
        // A marker has to be the whole line. With an unknown program it stays as plain text.
        if (program != nullptr)
            block = line == "@banner"   ? &program->Banner
                    : line == "@usage"  ? &program->Usage
                    : line == "@notice" ? &program->Notice
                                        : nullptr;
        if (block != nullptr) {
            lines.insert(lines.end(), block->begin(), block->end());
            continue;
        }
        // The "~ " comes off after the marker test, so "~ @usage" stands for the text "@usage"
        // itself.
        std::string l = line.rfind("~ ", 0) == 0 ? line.substr(2) : line;
        for (size_t at; (at = l.find("@today")) != std::string::npos;)
            l.replace(at, 6, today);
        lines.push_back(l);
    }
    return lines;
}

}  // namespace e2e
