#include "console.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace {

std::string Shown(const std::string& text, unsigned page)
{
    ConsoleCarry carry;
    return ConsoleBytes(text.data(), text.size(), page, carry);
}

// The host's UTF-8 in the console's code page, as a DOS program's text shows there.
TEST(Console, HostTextShowsInTheConsolesCodePage)
{
    struct Case {
        std::string Text;
        unsigned Page;
        std::string Shown;
    } cases[] = {
        {"KEEPUP: 3 files\r\n", 437, "KEEPUP: 3 files\r\n"},
        {"caf\xc3\xa9\r\n", 437, "caf\x82\r\n"},
        {"caf\xc3\xa9", 850, "caf\x82"},
        {"caf\xc3\xa9", 1252, "caf\xe9"},
        {"\xce\xa3", 437, "\xe4"},        // capital sigma
        {"\xce\xa3", 850, "?"},           // a letter 850 lacks
        {"\xc4\x81", 437, "?"},           // a-macron: no look-alike "a"
        {"\xf0\x9f\x98\x80", 437, "?"},   // outside the 16-bit plane
        {"\x82\xc3\xa9", 437, "\x82\x82"},  // a lone byte is one of the page already
        {"caf\xc3\xa9", CP_UTF8, "caf\xc3\xa9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(c.Text, c.Page), c.Shown) << c.Text << " in " << c.Page;
}

TEST(Console, ACharacterCutBetweenWritesComesWithTheNext)
{
    ConsoleCarry carry;
    const std::string text = "x\xe2\x82\xacy";  // x, euro sign, y
    for (size_t cut = 1; cut < text.size(); ++cut) {
        std::string shown = ConsoleBytes(text.data(), cut, 1252, carry);
        shown += ConsoleBytes(text.data() + cut, text.size() - cut, 1252, carry);
        EXPECT_EQ(shown, "x\x80y") << "cut at " << cut;
        EXPECT_EQ(carry.Len, 0);
    }
}

// Redirected, the bytes arrive as written: CR LF stays CR LF, a lone LF stays one, and
// no code page applies.
TEST(Console, RedirectedOutputGetsTheBytesThemselves)
{
    TempDir dir;
    std::wstring path = dir.Path() + L"\\out.txt";
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(IsConsole(f));
    const std::string bytes = "line\r\nlone\ncaf\xc3\xa9\x82\r\n";
    ConsoleCarry carry;
    EXPECT_TRUE(WriteStandard(f, bytes.data(), 7, carry));
    EXPECT_TRUE(WriteStandard(f, bytes.data() + 7, bytes.size() - 7, carry));
    CloseHandle(f);
    EXPECT_EQ(ReadHostFile(path), bytes);
}

} // namespace
