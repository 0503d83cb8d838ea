/*
 * Formats a printf-style line of whatever length and sends it to standard error, after the
 * registered flush and SendStdOutput.
 */
#include "errline.h"

#include <stdarg.h>
#include <stdio.h>

#include <string>

#include "dos.h"
#include "backend.h"

namespace {

void (*ProgramFlush)() = nullptr;

} // namespace

void DosSetOutputFlush(void (*flush)()) { ProgramFlush = flush; }

void ErrorLine(const char* format, ...)
{
    if (ProgramFlush != nullptr)
        ProgramFlush();
    SendStdOutput();
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    int len = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (len > 0) {
        std::string line(static_cast<size_t>(len), '\0');
        vsnprintf(line.data(), line.size() + 1, format, again);
        SendStdError(line.data(), line.size());
    }
    va_end(again);
}
