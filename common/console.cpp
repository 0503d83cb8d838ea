#include "console.h"

#include "heap.h"
#include "run.h"
#include "text.h"
#include "textfile.h"

const ProgramDesc* Program = nullptr;
RunState ThisRun;

namespace {

// The maker's texts, the same in both programs.
constexpr const char* RightsNotice = "Copyright (C) 1990-1992 Quillion Software. All rights reserved.";
constexpr const char* AuthorCredit = "Written by Orrin T. Faldwell";
constexpr const char* MakerName = "Quillion Software";
constexpr const char* MakerStreet = "Box 2741, 18 Lanternwick Row";
constexpr const char* MakerTown = "Harrowby Falls, Westmarch 00417";

// The usage lines of the switches that every program takes, between each program's
// first line and its own further lines.
constexpr const char* SwitchUsage[] = {
    "        [/d[=]date] is in format of /d=01/01/90",
    "        [/t[=]time] is in format of /t=01:23",
    "                    NOTE: Date and Time MUST be 8 and 5 chars long",
    "                          Time is in military format (hours=0..23)",
    "        [/L]          = Show (log) files upon which to be acted",
    "        [/h|/?]       = show help",
    "        [/g]          = work globally across drive",
};

TextFile Output;
bool Ending = false;  // the run is on its way out: closing the stream

// Every end of the run passes here before the process ends: the program's end step,
// then standard output closed; its status once its last block has been written out.
// A Ctrl-C during the end step comes back here through EndRun and starts it again; one
// during the close ends the process at once (OnBreak).
uint16_t CloseRun()
{
    if (Program->AtEnd != nullptr)
        Program->AtEnd();
    Ending = true;
    uint16_t status = TextClose(Output);
    DosRestoreVectors();
    return status;
}

// "Runtime error 101 at 0000:1A2B.", written past the closed stream one character at
// a time, then the status as exit code.
[[noreturn]] void RunFailure(uint16_t status, const void* caller)
{
    CloseRun();
    uint32_t where = DosCodeLocation(caller);
    Str report;
    Assign(report, "Runtime error ");
    Append(report, View(ZeroPad(status, 3)));
    Append(report, " at ");
    Append(report, View(HexWord(uint16_t(where >> 16))));
    Append(report, ":");
    Append(report, View(HexWord(uint16_t(where))));
    Append(report, ".\r\n");
    for (uint8_t i = 0; i < report.Len; ++i)
        DosWrite(StdOutput, &report.Text[i], 1);
    DosExit(uint8_t(status));
}

void CheckIo(const TextFile& file, const void* caller)
{
    if (file.Status != 0)
        RunFailure(file.Status, caller);
}

// Ends a console line; caller is the code address that the run-failure report names.
void EndLine(const void* caller)
{
    TextWriteLn(Output);
    CheckIo(Output, caller);
}

// Ctrl-C: the run ends at once, with no further text. One that comes while the run is
// already ending (writing out the last block) ends the process there, rather than
// closing the stream a second time from inside its own close.
[[noreturn]] void OnBreak()
{
    if (Ending)
        DosExit(ErrBreak);
    EndRun(ErrBreak);
}

void ShowUsage()
{
    WriteLn(Program->UsageFirst);
    for (const char* line : SwitchUsage)
        WriteLn(line);
    const char* const* line = Program->UsageMore;
    for (; line != nullptr && *line != nullptr; ++line)
        WriteLn(*line);
}

}  // namespace

void RunStart(const ProgramDesc& desc)
{
    const void* caller = __builtin_return_address(0);
    Program = &desc;
    ThisRun = RunState{};
    // A run that starts in a process where one has already ended (the tests, the
    // fuzzers) must not take a Ctrl-C for one that came while ending.
    Ending = false;
    DosTakeVectors(OnBreak);
    HeapInit();
    if (desc.StartUp != nullptr)
        desc.StartUp();
    TextBind(Output, StdOutput);
    CheckIo(Output, caller);
    ShowBanner();
}

void ShowBanner()
{
    WriteLn(Program->Title);
    Write(" ");
    WriteLn(RightsNotice);
    Write(" ");
    WriteLn(AuthorCredit);
    WriteLn();
}

void ShowNotice()
{
    Write("If you have found this utility of benefit, please send ");
    Write(Program->NoticeAmount);
    WriteLn(" to:");
    Write("   ");
    WriteLn(MakerName);
    Write("   ");
    WriteLn(MakerStreet);
    Write("   ");
    WriteLn(MakerTown);
    WriteLn();
    WriteLn("Write to the above address if you would like more information about");
    WriteLn("other available utilities, licensing or availability of compiled");
    WriteLn("code for inclusion in your own programs.");
}

void RaiseError(uint8_t code, const char* message)
{
    RaiseError(code, message, StrView{nullptr, 0}, "");
}

void RaiseError(uint8_t code, const char* before, StrView value, const char* after)
{
    // Help follows the banner's empty line directly; every other error gets one more.
    if (code != ErrHelp)
        WriteLn();
    ShowUsage();
    WriteMessage(before, value, after);
    WriteLn();
    ShowNotice();
    EndRun(code);
}

void WriteMessage(const char* message) { WriteMessage(message, StrView{nullptr, 0}, ""); }

void WriteMessage(const char* before, StrView value, const char* after)
{
    Write(Program->MessagePrefix);
    Write(before);
    Write(value);
    WriteLn(after);
}

void EndRun(uint8_t code)
{
    // A last block that could not be written makes its status the exit code, as any
    // failed console line does; there is no room left to report it. Ctrl-C keeps 255.
    uint16_t status = CloseRun();
    DosExit(status != 0 && code != ErrBreak ? uint8_t(status) : code);
}

__attribute__((noinline)) void FlushOutput()
{
    TextFlush(Output);
    CheckIo(Output, __builtin_return_address(0));
}

void EndNormally(uint8_t code)
{
    ShowNotice();
    EndRun(code);
}

void EndLogOnly(uint8_t code)
{
    WriteMessage("Log of files only!");
    WriteLn();
    EndNormally(code);
}

void Write(StrView text) { TextWrite(Output, text); }

void Write(const char* text) { TextWrite(Output, View(text)); }

// The line enders are never inlined, so that the return address they pass on is the
// call site of the line in the caller's code: the same line of the same build always
// gets the same location in the report.
__attribute__((noinline)) void WriteLn() { EndLine(__builtin_return_address(0)); }

__attribute__((noinline)) void WriteLn(StrView text)
{
    Write(text);
    EndLine(__builtin_return_address(0));
}

__attribute__((noinline)) void WriteLn(const char* text)
{
    Write(text);
    EndLine(__builtin_return_address(0));
}
