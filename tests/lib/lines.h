// A run's standard output as the tests read it: lines cut at CR LF.
#pragma once

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// A last partial line is kept, marked as one.
inline Lines SplitLines(const std::string& text)
{
    Lines lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start) + "<no line end>");
    return lines;
}
