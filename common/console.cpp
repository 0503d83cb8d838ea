#include "console.h"

#include "console_texts.h"
#include "heap.h"
#include "run.h"
#include "text.h"
#include "textfile.h"

const ProgramDesc* Program = nullptr;
RunState ThisRun;

namespace {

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
    for (const char* line : ConsoleTexts::SwitchUsage)
        WriteLn(line);
    const char* const* line = Program->UsageMore;
    for (; line != nullptr && *line != nullptr; ++line)
        WriteLn(*line);
}

}  // namespace

void RunStart(const ProgramDesc& desc)
{
    Program = &desc;
    ThisRun = RunState{};
    // A run that starts in a process where one has already ended (the tests, the
    // fuzzers) must not take a Ctrl-C for one that came while ending.
    Ending = false;
    DosTakeVectors(OnBreak);
    HeapInit();
    if (desc.StartUp != nullptr)
        desc.StartUp();
    TextBind(Output, StdOutput);  // binding clears the status: nothing to check yet
    // A failed write is left in the status for the next line's check, as any block's.
    DosSetOutputFlush([] { TextFlush(Output); });
    ShowBanner();
}

void ShowBanner()
{
    WriteLn(Program->Title);
    Write(" ");
    WriteLn(ConsoleTexts::RightsNotice);
    Write(" ");
    WriteLn(ConsoleTexts::AuthorCredit);
    WriteLn();
}

void ShowNotice()
{
    Write(ConsoleTexts::NoticeBefore);
    Write(Program->NoticeAmount);
    WriteLn(ConsoleTexts::NoticeAfter);
    for (const char* line : ConsoleTexts::MakerAddress) {
        Write("   ");
        WriteLn(line);
    }
    WriteLn();
    for (const char* line : ConsoleTexts::NoticeClosing)
        WriteLn(line);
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
