#include "cmdline.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include "widetext.h"

namespace {

// The words as the C runtime's start-up reads them; CommandLineToArgvW reads them so
// too, but for two lines (AsShell false): a doubled quote inside quotes, which the C
// runtimes since 2008 read as one quote within the same quotes, and a quoted program
// name that a word runs on from, which it ends at the closing quote.
TEST(CommandLine, WordsAsTheCRuntimeReadsThem)
{
    struct Case {
        const wchar_t* Line;
        std::vector<std::string> Words;
        bool AsShell;  // CommandLineToArgvW reads it alike
    } cases[] = {
        {L"keepup.exe /L /G", {"keepup.exe", "/L", "/G"}, true},
        {L"\"C:\\Program Files\\k.exe\"  a\tb ", {"C:\\Program Files\\k.exe", "a", "b"}, true},
        {L"C:\\dir\\k.exe \"two words\" x\"y z\"w", {"C:\\dir\\k.exe", "two words", "xy zw"}, true},
        {L"k \"C:\\dir\\\\\" last", {"k", "C:\\dir\\", "last"}, true},      // 2n backslashes, then a quote
        {L"k a\\\"b c\\\\\\\"d", {"k", "a\"b", "c\\\"d"}, true},           // 2n+1: a quote of the word
        {L"k C:\\dir\\ \\\\server\\share", {"k", "C:\\dir\\", "\\\\server\\share"}, true},
        {L"k \"\" -s\"pass word\"", {"k", "", "-spass word"}, true},
        {L"k \"open to the end", {"k", "open to the end"}, true},
        {L"k caf\u00e9 \u65e5", {"k", "caf\xc3\xa9", "\xe6\x97\xa5"}, true},
        {L"k", {"k"}, true},
        {L"\"C:\\a b\\k.exe\"x y", {"C:\\a b\\k.exex", "y"}, false},        // the name runs on to a blank
        {L"\"C:\\dir\\\" y", {"C:\\dir\\", "y"}, true},              // a name has no escapes
        {L"k \"a\"\"b\" c", {"k", "a\"b", "c"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandLineWords(c.Line), c.Words) << HostText(c.Line);
        if (!c.AsShell)
            continue;
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(c.Line, &argc);
        ASSERT_NE(argv, nullptr);
        std::vector<std::string> shell;
        for (int i = 0; i < argc; ++i)
            shell.push_back(HostText(argv[i], wcslen(argv[i])));
        LocalFree(argv);
        EXPECT_EQ(shell, c.Words) << HostText(c.Line);
    }
}

} // namespace
