#include "widetext.h"

#include <gtest/gtest.h>

namespace {

struct Pair {
    std::wstring Wide;
    std::string Host;
};

// Names in both forms: ASCII, two- three- and four-byte characters, and the lone
// surrogates an NTFS name may hold, which must come back as the same units.
const Pair Pairs[] = {
    {L"readme.txt", "readme.txt"},
    {L"caf\u00e9", "caf\xc3\xa9"},
    {L"\u20ac\u65e5", "\xe2\x82\xac\xe6\x97\xa5"},
    {L"\U0001F600x", "\xf0\x9f\x98\x80x"},
    {L"x\U0001F600", "x\xf0\x9f\x98\x80"},
    {std::wstring(1, wchar_t(0xD800)) + L"a", "\xed\xa0\x80" "a"},
    {L"b" + std::wstring(1, wchar_t(0xDFFF)), "b\xed\xbf\xbf"},
    {L"", ""},
};

TEST(WideText, NamesRoundTripThroughHostBytes)
{
    for (const Pair& p : Pairs) {
        EXPECT_EQ(HostText(p.Wide), p.Host);
        EXPECT_EQ(WideText(p.Host), p.Wide);
    }
}

// Host bytes from elsewhere than a wide string: each byte that starts no character
// stands for one U+FFFD, and what follows it is read on.
TEST(WideText, BytesThatAreNoUtf8BecomeReplacements)
{
    struct Case {
        std::string Host;
        std::wstring Wide;
    } cases[] = {
        {"a\x80" "b", L"a\uFFFDb"},
        {"\xc0\xaf", L"\uFFFD\uFFFD"},          // an overlong "/"
        {"\xe2\x82", L"\uFFFD\uFFFD"},          // cut off at the end
        {"\xe2(", L"\uFFFD("},                  // cut off by another character
        {"\xf4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideText(c.Host), c.Wide) << c.Host;
}

} // namespace
