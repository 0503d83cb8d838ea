/*
 * Checks a program's path and tail before a run, logs the run on request, and splits the tail into
 * arguments.
 */
#include "execrules.h"

#include <stdio.h>
#include <stdlib.h>

#include "memory.h"
#include "text.h"

uint16_t CheckExec(StrView path, StrView tail, FilePlace& file)
{
    if (path.Len > DosPathMax)
        return PathNotFound;
    if (tail.Len > DosTailMax)
        return InvalidData;
    return FindExisting(path, file, Reach::Programs);
}

void RecordRun(StrView tail)
{
    std::string log;
    if (!HostEnv("DOSEXECLOG", log) || log.empty())
        return;
    // Append mode keeps the lines of earlier runs, and e closes the file on exec; a log that
    // cannot be opened is skipped.
    if (FILE* f = fopen(log.c_str(), "abe")) {
        BlockSizes block = ProgramBlock();
        fprintf(f, "%u %u %.*s\n", block.Now, block.AtLoad, tail.Len, tail.Text);
        fclose(f);
    }
}

std::vector<std::string> WordsOf(StrView tail)
{
    std::vector<std::string> words;
    uint8_t at = 0;
    for (StrView w; (w = NextWord(tail, at)).Len != 0;)
        words.emplace_back(w.Text, w.Len);
    return words;
}
