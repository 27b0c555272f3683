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
