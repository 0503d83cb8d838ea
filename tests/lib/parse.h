// Parsing under a program description, over the in-memory DOS layer (fake_dos.h) in the
// test's own process: the run dumps the settings and the packed stamp that ParseParms
// returned, so the tests see what the programs print. The clock is the fake's: 15 June
// 1992, 13:45:30.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "fake_dos.h"
#include "lines.h"
#include "parms.h"
#include "program.h"
#include "text.h"

inline constexpr size_t BannerLines = 4;

struct Parsed {
    int Exit;
    Lines Out;  // everything after the banner
    bool Has(const std::string& line) const
    {
        return std::find(Out.begin(), Out.end(), line) != Out.end();
    }
    std::string Value(const std::string& label) const
    {
        for (const std::string& line : Out)
            if (line.rfind(label, 0) == 0)
                return line.substr(label.size());
        return "<absent>";
    }
};

// The words are joined by single blanks into the command tail, as the host does; the
// environment names are upper case, as DOS keeps them.
inline Parsed Parse(const ProgramDesc& rules, std::vector<std::string> args,
                    std::vector<std::pair<std::string, std::string>> env = {})
{
    FakeSetup setup;
    for (size_t i = 0; i < args.size(); ++i)
        setup.Tail += (i == 0 ? "" : " ") + args[i];
    for (const auto& [name, value] : env)
        setup.Env[name] = value;
    FakeResult r = FakeRunBody(setup, LoadRequest{8192, 0x1000}, [&rules] {
        RunStart(rules);
        PackedStamp stamp = ParseParms();
        DumpSettings();
        Write("STAMP ");
        Write(View(HexWord(uint16_t(stamp >> 16))));
        WriteLn(View(HexWord(uint16_t(stamp))));
        EndRun(0);
    });
    Lines out = SplitLines(r.Stdout);
    Parsed p{r.Exit, {}};
    if (out.size() > BannerLines)
        p.Out.assign(out.begin() + BannerLines, out.end());
    return p;
}

inline std::string Stamp(unsigned y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0)
{
    unsigned date = (y - 1980) << 9 | mo << 5 | d;
    unsigned time = h << 11 | mi << 5 | s / 2;
    char text[20];
    snprintf(text, sizeof text, "STAMP %04X%04X", date, time);
    return text;
}

struct Case {
    std::vector<std::string> Args;
    int Exit;
    std::vector<std::string> Lines;  // each must be among the lines after the banner
};

inline void Check(const ProgramDesc& rules, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.Args)
            shown += "[" + a + "] ";
        Parsed p = Parse(rules, c.Args);
        EXPECT_EQ(p.Exit, c.Exit) << shown;
        for (const std::string& line : c.Lines)
            EXPECT_TRUE(p.Has(line)) << shown << "lacks: " << line;
        if (c.Exit != 0)
            EXPECT_EQ(p.Value("fLog     ="), "<absent>") << shown << "dumped after an error";
    }
}
