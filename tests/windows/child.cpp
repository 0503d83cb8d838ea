// The child of the process tests: writes each of its arguments, as the C runtime's
// start-up gave them, on a line of the file WIN32_CHILD_OUT (UTF-8), then ends with the
// exit code WIN32_CHILD_EXIT (a number, 0 when unset). For the console tests it writes
// WIN32_CHILD_SAY, as host text, to its standard output; with WIN32_CHILD_BREAK set it
// sends its console a Ctrl-C under the break handler and ends with BreakNoted once the
// handler has noted it (the test's time limit ends a wait for a note that never comes),
// or as the Ctrl-C ends it: Wine ends a program without a handler with 0, Windows with
// STATUS_CONTROL_C_EXIT. With WIN32_CHILD_NAMES set it takes the names file handed to
// it and writes, in place of its arguments, the DOS names it gives the host names
// "Meeting Notes 2025.txt" and "Meeting Notes 2026.txt" of the directory
// WIN32_CHILD_NAMES.
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <string>

#include "breaks.h"
#include "console.h"
#include "drive.h"
#include "given.h"
#include "widetext.h"

constexpr DWORD BreakNoted = 77;

int wmain(int argc, wchar_t** argv)
{
    std::string lines;
    for (int i = 1; i < argc; ++i)
        lines += HostText(argv[i], wcslen(argv[i])) + "\n";
    wchar_t out[MAX_PATH], code[32], names[MAX_PATH];
    if (DWORD n = GetEnvironmentVariableW(L"WIN32_CHILD_NAMES", names, MAX_PATH); n != 0 && n < MAX_PATH) {
        StartGivenNames();
        auto table = std::make_shared<DirTable>();
        table->Host = {"Meeting Notes 2025.txt", "Meeting Notes 2026.txt"};
        table->Kind = {HostKind::File, HostKind::File};
        NameDirTable(*table);
        DirTablePtr kept = KeepGivenNames(HostText(names, n), table);
        lines.clear();
        for (const DosName& name : kept->Dos)
            lines += std::string(name.Text) + "\n";
    }
    if (GetEnvironmentVariableW(L"WIN32_CHILD_OUT", out, MAX_PATH) != 0) {
        HANDLE f = CreateFileW(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done;
        WriteFile(f, lines.data(), static_cast<DWORD>(lines.size()), &done, nullptr);
        CloseHandle(f);
    }
    wchar_t say[256];
    if (DWORD n = GetEnvironmentVariableW(L"WIN32_CHILD_SAY", say, 256); n != 0 && n < 256) {
        std::string text = HostText(say, n);
        ConsoleCarry carry;
        WriteStandard(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), text.size(), carry);
    }
    if (GetEnvironmentVariableW(L"WIN32_CHILD_BREAK", code, 32) != 0) {
        WatchBreaks();
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
            ExitProcess(2);
        // Windows calls the handler on a thread of its own.
        while (!TakeBreak())
            Sleep(10);
        ExitProcess(BreakNoted);
    }
    DWORD exit = 0;
    if (GetEnvironmentVariableW(L"WIN32_CHILD_EXIT", code, 32) != 0)
        exit = static_cast<DWORD>(wcstoul(code, nullptr, 0));
    ExitProcess(exit);
}
