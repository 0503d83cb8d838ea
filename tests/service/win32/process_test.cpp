/*
 * Checks the way from a DOS command tail to a running Windows program and back to a DOS exit
 * status. Words are quoted, joined behind the program's path and split again by the system's own
 * parser; the result must match what NextWord finds in the tail. A real child then covers the
 * whole path, taking its orders through environment variables and leaving its arguments in a file.
 */
#include "process.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "longpath.h"
#include "text.h"
#include "widetext.h"

namespace {

// The length is held in 8 bits, so a text must stay within 255 bytes; one of 256 would give a
// length of 0.
StrView ViewOf(const char* text) { return StrView{text, static_cast<uint8_t>(strlen(text))}; }

// An empty word, a blank, a tab or a quote calls for quoting. Backslashes are doubled only in
// front of a quote: the one in a\"b becomes two, and a third escapes the quote itself.
TEST(Process, ArgumentsAreQuotedOnlyWhereTheyMustBe)
{
    struct Case {
        const wchar_t* Word;
        const wchar_t* Quoted;
    } cases[] = {
        {L"plain", L"plain"},
        {L"C:\\dir\\", L"C:\\dir\\"},        // backslashes alone mean nothing
        {L"", L"\"\""},
        {L"two words", L"\"two words\""},
        {L"tab\there", L"\"tab\there\""},
        {L"-s\"pw\"", L"\"-s\\\"pw\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},       // a\"b
        {L"end\\ \\", L"\"end\\ \\\\\""},     // a final backslash before the closing quote
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteArgument(c.Word), c.Quoted) << c.Word;
}

// CommandLineToArgvW, the rule of every C runtime's start-up, gives back the words of
// the tail as DOS split them, whatever quotes and backslashes they hold.
TEST(Process, TheChildGetsEachWordOfTheTailAsItStands)
{
    const char* tails[] = {
        "C:\\BACKUP.ZIP @KEEPUP.DAT -ex",
        "  -s\"pass\"   x  ",
        "\"open a\\\" b\\\\\" \\\\server\\share\\ end\\",
        "caf\xc3\xa9 \\\"\\\\\"",
        "",
    };
    for (const char* tail : tails) {
        // The program's path holds a blank, so it must be quoted too, or its second half would
        // arrive as the first argument.
        std::wstring line = ChildCommandLine(L"C:\\Program Files\\PKZIP.EXE", ViewOf(tail));
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
        ASSERT_NE(argv, nullptr);
        std::vector<std::string> got;
        for (int i = 1; i < argc; ++i)
            got.push_back(HostText(argv[i], wcslen(argv[i])));
        EXPECT_EQ(std::wstring(argv[0]), L"C:\\Program Files\\PKZIP.EXE");
        LocalFree(argv);
        std::vector<std::string> want;
        StrView view = ViewOf(tail);
        uint8_t at = 0;
        // NextWord moves the position on by itself, and an empty word marks the end; the empty
        // tail thus expects no arguments.
        for (StrView w; (w = NextWord(view, at)).Len != 0;)
            want.emplace_back(w.Text, w.Len);
        EXPECT_EQ(got, want) << tail;
    }
}

TEST(Process, ExitCodesAsDosTellsAnEnd)
{
    struct Case {
        DWORD Code;
        ChildEnd How;
        uint8_t Dos;
    } cases[] = {
        {0, ChildEnd::Normal, 0},
        {8, ChildEnd::Normal, 8},
        {255, ChildEnd::Normal, 255},
        {256, ChildEnd::Critical, 0},           // cut to 8 bits it would read as success
        {0xC000013A, ChildEnd::Break, 0},       // STATUS_CONTROL_C_EXIT
        {0xC0000005, ChildEnd::Critical, 0},    // an access violation
    };
    for (const Case& c : cases) {
        ChildExit end = ChildExitOf(c.Code);
        EXPECT_EQ(end.How, c.How) << std::hex << c.Code;
        EXPECT_EQ(end.Code, c.Dos) << std::hex << c.Code;
    }
}

// A real child: its arguments as its C runtime read them, and its exit code.
TEST(Process, RunsTheChildAndReadsItsExitCode)
{
    TempDir dir;
    std::wstring out = dir.Path() + L"\\args.txt";
    SetEnvironmentVariableW(L"WIN32_CHILD_OUT", out.c_str());
    struct Case {
        const wchar_t* Exit;
        bool LongForm;  // the program by its "\\?\" path
        ChildEnd How;
        uint8_t Code;
    } cases[] = {{L"0", false, ChildEnd::Normal, 0}, {L"8", true, ChildEnd::Normal, 8},
                 {L"0xC000013A", false, ChildEnd::Break, 0}};
    for (const Case& c : cases) {
        SetEnvironmentVariableW(L"WIN32_CHILD_EXIT", c.Exit);
        std::wstring program = c.LongForm ? LongPath(ChildPath()) : ChildPath();
        // Values no case expects, so a RunChild that left the result unset would fail the checks.
        ChildExit ended = {ChildEnd::Resident, 99};
        // A command shell would act on the & and expand %PATH%; both must arrive untouched.
        ASSERT_EQ(RunChild(program, ChildCommandLine(program, ViewOf("-a \"x&y\" %PATH% caf\xc3\xa9")), ended), 0u);
        EXPECT_EQ(ended.How, c.How) << c.Exit;
        EXPECT_EQ(ended.Code, c.Code) << c.Exit;
        EXPECT_EQ(ReadHostFile(out), "-a\n\"x&y\"\n%PATH%\ncaf\xc3\xa9\n");
    }
    // The variables belong to the whole process, and children started by later tests would inherit
    // them.
    SetEnvironmentVariableW(L"WIN32_CHILD_OUT", nullptr);
    SetEnvironmentVariableW(L"WIN32_CHILD_EXIT", nullptr);
    ChildExit ended = {};
    // A program that can't be started is told by the returned Win32 error, not by an exit code.
    EXPECT_EQ(RunChild(dir.Path() + L"\\none.exe", L"none.exe", ended), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

} // namespace
