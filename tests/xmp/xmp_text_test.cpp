// Escaping and the two text look-ups the import uses on this program's own documents.
#include <gtest/gtest.h>

#include "xmp/xmp_text.h"

namespace tessaron {
namespace {

TEST(XmpEscape, EscapesTheFourCharactersAndUndoesThem) {
    struct Case {
        std::string plain;
        std::string escaped;
    };
    const Case cases[] = {
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"<b>\"quoted\"</b>", "&lt;b&gt;&quot;quoted&quot;&lt;/b&gt;"},
        // Already escaped text is escaped again, and comes back as it was.
        {"&lt;", "&amp;lt;"},
        {"&amp;quot;", "&amp;amp;quot;"},
        {"Café 日本 d'été", "Café 日本 d'été"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xmp_escape(c.plain), c.escaped) << c.plain;
        EXPECT_EQ(xmp_unescape(c.escaped), c.plain) << c.escaped;
    }
}

// Every text a sidecar is written with loses what XML 1.0 cannot carry in any form; a byte that
// is not UTF-8 becomes U+FFFD; everything else, however rare, stays.
TEST(XmlAllowedText, DropsForbiddenCodePointsAndKeepsTheRest) {
    struct Case {
        const char* what;
        std::string in, out;
    };
    const Case cases[] = {
        {"U+FFFE", "a\xEF\xBF\xBE" "b", "ab"},
        {"U+FFFF", "a\xEF\xBF\xBF" "b", "ab"},
        {"U+FFFE and U+FFFF twice", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBEx\xEF\xBF\xBF", "x"},
        {"C0 controls", std::string("a\x00" "b\x01\x08\x0B\x0C\x0E\x1F" "c", 10), "abc"},
        {"tab, line feed, carriage return", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"high surrogate alone (what the parser makes of &#xD800;)", "a\xED\xA0\x80" "b", "ab"},
        {"low surrogate alone", "a\xED\xBF\xBF" "b", "ab"},
        {"a surrogate pair encoded as two halves", "\xED\xA0\xBD\xED\xB8\x80", ""},
        {"Latin-1 byte", "caf\xE9", "caf\xEF\xBF\xBD"},
        {"cut-off sequence at the end", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"stray continuation byte", "a\x80" "b", "a\xEF\xBF\xBD" "b"},
        // Neighbours of the forbidden ones stay.
        {"U+FFFD, U+FFFC, U+FEFF", "\xEF\xBF\xBD\xEF\xBF\xBC\xEF\xBB\xBF", "\xEF\xBF\xBD\xEF\xBF\xBC\xEF\xBB\xBF"},
        {"U+D7FF and U+E000", "\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},
        {"U+10FFFF and an emoji", "\xF4\x8F\xBF\xBF\xF0\x9F\x99\x82", "\xF4\x8F\xBF\xBF\xF0\x9F\x99\x82"},
        {"C1 control U+0085 (allowed in XML 1.0)", "a\xC2\x85" "b", "a\xC2\x85" "b"},
        {"text in several scripts", "Café 日本 Ελληνικά", "Café 日本 Ελληνικά"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xml_allowed_text(c.in), c.out) << c.what;
        // The escaping of both writers applies the same rule.
        EXPECT_EQ(xmp_unescape(xmp_escape(c.in)), c.out) << c.what;
    }
}

TEST(XmpEscape, UnescapeLeavesOtherEntitiesAlone) {
    EXPECT_EQ(xmp_unescape("a&apos;b&#233;"), "a&apos;b&#233;");
    EXPECT_EQ(xmp_unescape("&amp;gt;"), "&gt;");
}

TEST(ReadXmpAttr, FindsTheFirstQuotedValue) {
    const std::string doc =
        "<x a:b=\"1\"\n"
        "    xmp:Rating=\"  3 \"\n"
        "    xmp:Label=\"\"\n"
        "    xmp:Rating=\"5\"\n"
        "    crs:Exposure2012=+0.50\n"
        "    photoshop:City=\"A &amp; B\"\n"
        "    dc:Open=\"never closed";
    struct Case {
        const char* name;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"xmp:Rating", "3"},                     // first occurrence, trimmed
        {"xmp:Label", std::nullopt},             // empty value
        {"crs:Exposure2012", std::nullopt},      // not quoted
        {"photoshop:City", "A &amp; B"},         // as found, not unescaped
        {"dc:Open", std::nullopt},               // no closing quote
        {"xmp:Missing", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read_xmp_attr(doc, c.name), c.value) << c.name;
}

TEST(ReadXmpList, ReadsTrimmedUnescapedItemsOfTheFirstList) {
    const std::string doc =
        "   <dc:subject>\n"
        "    <rdf:Bag>\n"
        "     <rdf:li> a &amp; b </rdf:li>\n"
        "     <rdf:li></rdf:li>\n"
        "     <rdf:li xml:lang=\"x-default\">&lt;c&gt;</rdf:li>\n"
        "    </rdf:Bag>\n"
        "   </dc:subject>\n"
        "   <dc:subject><rdf:Bag><rdf:li>second</rdf:li></rdf:Bag></dc:subject>\n";
    EXPECT_EQ(read_xmp_list(doc, "dc:subject"), (std::vector<std::string>{"a & b", "<c>"}));
    EXPECT_TRUE(read_xmp_list(doc, "dc:creator").empty());
}

TEST(ReadXmpList, MissingPiecesGiveWhatWasFoundSoFar) {
    // No closing tag of the list: nothing.
    EXPECT_TRUE(read_xmp_list("<dc:creator><rdf:Seq><rdf:li>x</rdf:li></rdf:Seq>", "dc:creator").empty());
    // A list element with attributes of its own is not found.
    EXPECT_TRUE(read_xmp_list("<dc:creator a=\"1\"><rdf:Seq><rdf:li>x</rdf:li></rdf:Seq></dc:creator>",
                              "dc:creator")
                    .empty());
    // An item without its closing tag ends the list.
    EXPECT_EQ(read_xmp_list("<dc:subject><rdf:li>a</rdf:li><rdf:li>b</dc:subject>", "dc:subject"),
              std::vector<std::string>{"a"});
}

TEST(TrimWhiteSpace, TrimsAsciiAndUnicodeSpaces) {
    EXPECT_EQ(trim_white_space(" \t\r\n x y \n"), "x y");
    EXPECT_EQ(trim_white_space("\xC2\xA0" "Paris" "\xE3\x80\x80"), "Paris");  // no-break, ideographic
    EXPECT_EQ(trim_white_space("\xE2\x80\x83\xE2\x80\xAF"), "");
    EXPECT_EQ(trim_white_space("é"), "é");  // C3 A9 is no space
}

}  // namespace
}  // namespace tessaron
