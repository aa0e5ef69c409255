// UTF-16 <-> UTF-8: every name Windows can hold must come back unit for unit.

#include "platform/windows/text.h"

#include <gtest/gtest.h>

namespace talvek::platform::windows {
namespace {

TEST(Text, ConvertsEachRangeBothWays) {
    struct Case {
        std::wstring wide;
        std::string utf8;
    };
    const Case cases[] = {
        {L"", ""},
        {L"plain.txt", "plain.txt"},
        {L"\u00c4rger \u00fc", "\xc3\x84rger \xc3\xbc"},                  // two-byte
        {L"\u0416\u0443\u043a", "\xd0\x96\xd1\x83\xd0\xba"},              // Cyrillic
        {L"\u65e5\u672c\uffff", "\xe6\x97\xa5\xe6\x9c\xac\xef\xbf\xbf"},  // three-byte, top of BMP
        {L"\xd83d\xde00", "\xf0\x9f\x98\x80"},  // a surrogate pair: four bytes
        {L"\xdbff\xdfff", "\xf4\x8f\xbf\xbf"},  // U+10FFFF
        // Lone surrogates, which NTFS names may hold, keep their own three bytes.
        {L"a\xd800z", "a\xed\xa0\x80z"},
        {L"\xdc00", "\xed\xb0\x80"},
        {L"\xdc00\xd800", "\xed\xb0\x80\xed\xa0\x80"},  // low before high is no pair
        {L"\xd800", "\xed\xa0\x80"},                    // high at the very end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf8(c.wide), c.utf8) << ::testing::PrintToString(c.utf8);
        EXPECT_EQ(ToWide(c.utf8), c.wide) << ::testing::PrintToString(c.utf8);
    }
}

TEST(Text, EveryUnitSurvivesTheRoundTrip) {
    std::wstring all;
    for (unsigned u = 1; u <= 0xFFFF; ++u) all.push_back(static_cast<wchar_t>(u));
    EXPECT_EQ(ToWide(ToUtf8(all)), all);
}

TEST(Text, MalformedBytesBecomeReplacementCharacters) {
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"\xff", L"\xfffd"},
        {"a\x80z", L"a\xfffdz"},        // a stray continuation byte
        {"\xc3", L"\xfffd"},            // cut short
        {"\xc0\xaf", L"\xfffd\xfffd"},  // overlong '/'
        {"\xe0\x80\xaf", L"\xfffd\xfffd\xfffd"},
        {"\xf4\x90\x80\x80", L"\xfffd\xfffd\xfffd\xfffd"},  // above U+10FFFF
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToWide(c.utf8), c.wide) << ::testing::PrintToString(c.utf8);
}

}  // namespace
}  // namespace talvek::platform::windows
