// The environment, the clock and the memory arena's pages on Windows.
#include <windows.h>

#include "backend.h"
#include "widetext.h"

// Windows reads names without regard to case: PATH is found as Path.
bool HostEnv(const char* name, std::string& value)
{
    std::wstring wide = WideText(name, strlen(name));
    DWORD n = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (n == 0)
        return false;
    std::wstring text(n, L'\0');
    n = GetEnvironmentVariableW(wide.c_str(), &text[0], n);
    text.resize(n);
    value = HostText(text);
    return true;
}

HostNow HostNowTime()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return HostNow{DateTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond},
                   static_cast<uint8_t>(now.wDayOfWeek), static_cast<uint8_t>(now.wMilliseconds / 10)};
}

void* ReservePages(uint32_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS); }

// Pages committed again after a decommit are zero, as fresh ones.
bool UsePages(void* at, uint32_t bytes)
{
    return bytes == 0 || VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void DropPages(void* at, uint32_t bytes)
{
    if (bytes != 0)
        VirtualFree(at, bytes, MEM_DECOMMIT);
}
