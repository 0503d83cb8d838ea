#include "errline.h"

#include <stdarg.h>
#include <stdio.h>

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
    vfprintf(stderr, format, args);
    va_end(args);
}
