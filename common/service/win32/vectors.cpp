// The break handler, the end of the run, and the run-failure report's code locations.
#include "vectors.h"

#include <windows.h>

#include "breaks.h"
#include "dos.h"

namespace {

void (*OnBreak)() = nullptr;

} // namespace

void CheckBreak()
{
    if (OnBreak == nullptr || !TakeBreak())
        return;
    OnBreak();
}

void DosTakeVectors(void (*onBreak)())
{
    WatchBreaks();
    OnBreak = onBreak;
}

// A break after this is noted and never taken: the run is at its end.
void DosRestoreVectors() { OnBreak = nullptr; }

[[noreturn]] void DosExit(uint8_t code)
{
    ExitProcess(code);
}

// The offset from the start of the program's image: the same for the same call site
// of the same executable, wherever the loader put it.
uint32_t DosCodeLocation(const void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return 0;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(module));
}
