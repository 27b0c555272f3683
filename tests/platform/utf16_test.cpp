/*
 * Checks the UTF-8 and UTF-16 conversions in both directions against fixed pairs, and that
 * malformed input gives nullopt instead of replacement characters.
 */
#include "platform/utf16.h"

#include <gtest/gtest.h>

namespace tessaron::platform {
namespace {

TEST(Utf16, RoundTripsEveryEncodingLength) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    // For the surrogate pair, U+1F4F7 less 0x10000 is 0xF4F7; its upper ten bits give 0xD83D and
    // its lower ten 0xDCF7.
    const Case cases[] = {
        {"", u""},
        {"C:\\Photos", u"C:\\Photos"},
        {"Été à Noël", u"Été à Noël"},             // two-byte sequences
        {"€ 100", u"€ 100"},                        // three bytes
        {"\xF0\x9F\x93\xB7 rafale", u"\U0001F4F7 rafale"},  // four bytes, a surrogate pair in UTF-16
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},        // the last code point
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(utf16_to_utf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(Utf16, RefusesMalformedText) {
    // 0xE9 opens a three-byte sequence, but the text ends there.
    EXPECT_EQ(utf8_to_utf16("caf\xE9"), std::nullopt);        // Latin-1, not UTF-8
    EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80"), std::nullopt);   // an encoded surrogate
    EXPECT_EQ(utf8_to_utf16("\xC0\xAF"), std::nullopt);       // overlong
    // These arrays are passed as bare pointers, so the closing 0 is what marks their length.
    const char16_t lone_high[] = {u'a', 0xD800, u'b', 0};
    const char16_t lone_low[] = {0xDC00, 0};
    const char16_t reversed[] = {0xDC00, 0xD800, 0};
    const char16_t high_at_end[] = {u'x', 0xDBFF, 0};
    for (const char16_t* text : {lone_high, lone_low, reversed, high_at_end})
        EXPECT_EQ(utf16_to_utf8(text), std::nullopt);
}

}  // namespace
}  // namespace tessaron::platform
