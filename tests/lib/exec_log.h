// The host back-end's record of the programs it started (DOSEXECLOG), one line a run:
// "<held> <loaded> <tail>". The Windows back-end writes it in the C runtime's text mode,
// so a line may end in CR LF; no tail holds a CR (on DOS it ends the tail).
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ExecRecord {
    unsigned long Held = 0;    // paragraphs the running program kept while the child ran
    unsigned long Loaded = 0;  // paragraphs it was loaded with
    std::string Tail;          // the command tail exactly as handed to the child
};

inline std::vector<ExecRecord> ReadExecLog(const std::string& path)
{
    std::vector<ExecRecord> records;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ExecRecord r;
        std::istringstream fields(line);
        fields >> r.Held >> r.Loaded;
        fields.get();
        std::getline(fields, r.Tail);
        records.push_back(r);
    }
    return records;
}
