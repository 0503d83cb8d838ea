// The host back-end's record of the programs it started (DOSEXECLOG), one line a run:
// "<held> <loaded> <tail>", LF lines on every host.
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
        ExecRecord r;
        std::istringstream fields(line);
        fields >> r.Held >> r.Loaded;
        fields.get();
        std::getline(fields, r.Tail);
        records.push_back(r);
    }
    return records;
}
