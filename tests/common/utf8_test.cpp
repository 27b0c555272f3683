// Lower-casing for case-insensitive comparison, across scripts and on ill-formed bytes.
#include <gtest/gtest.h>

#include <string>

#include "common/utf8.h"

using tessaron::is_valid_utf8;
using tessaron::utf8_lower;

namespace {

struct LowerCase {
    const char* what;
    std::string text;
    std::string lower;
};

// Literals such as "A\x80" "B" are split because a hex escape takes in every hex digit after it:
// "\x80B" would be read as one escape. The rows that mention a byte length cover lower cases
// encoded in fewer or more bytes than the capital: capital sharp s takes three bytes, its small
// letter two.
const LowerCase LOWER_CASES[] = {
    {"ASCII", "DSC_0042.JPG", "dsc_0042.jpg"},
    {"Latin with accents", "ÉTÉ À ÇA, ŒUVRE, ŸSER, ØRESUND, ŁÓDŹ", "été à ça, œuvre, ÿser, øresund, łódź"},
    {"Cyrillic", "МОСКВА", "москва"},
    {"Cyrillic, mixed", "Ёжик в Тумане", "ёжик в тумане"},
    {"Greek", "ΑΘΗΝΑ", "αθηνα"},
    {"Greek with tonos; the final sigma is not a capital and stays", "ΆΓΙΟΣ Νικόλαος", "άγιοσ νικόλαος"},
    {"Armenian", "ԵՐԵՎԱՆ", "երեվան"},
    {"Turkish dotted capital I: one byte shorter", "İSTANBUL", "istanbul"},
    {"Turkish dotless capital I is the plain I", "ISPARTA", "isparta"},
    {"Turkish dotless small i has no other lower case", "ılık", "ılık"},
    {"German capital sharp s: one byte shorter", "STRAẞE", "straße"},
    {"German small sharp s stays", "Straße", "straße"},
    {"Latin capital A with stroke: one byte longer", "ȺB", "ⱥb"},
    {"Kelvin sign: two bytes shorter", "300 K", "300 k"},
    {"four-byte letters (Deseret)", "𐐀𐐁", "𐐨𐐩"},
    {"emoji and symbols stay", "📷 Fête 🇫🇷 №5 ½", "📷 fête 🇫🇷 №5 ½"},
    {"Han and Hangul have no case", "東京 서울", "東京 서울"},
    {"a stray continuation byte is kept", "A\x80" "B", "a\x80" "b"},
    {"a byte never used in UTF-8 is kept", "Z\xFF\xFEZ", "z\xFF\xFEz"},
    {"a sequence cut at the end is kept", "É\xC3", "é\xC3"},
    {"a sequence cut before a capital", "\xE2\x82" "A", "\xE2\x82" "a"},
    {"an overlong encoding of A is not an A", "\xC1\x81", "\xC1\x81"},
    {"a surrogate half is kept", "\xED\xA0\x80" "Q", "\xED\xA0\x80" "q"},
    {"above U+10FFFF is kept", "\xF4\x90\x80\x80" "W", "\xF4\x90\x80\x80" "w"},
    {"Latin-1 bytes of a foreign file name", "CAF\xC9", "caf\xC9"},
    {"empty", "", ""},
};

TEST(Utf8Lower, LowerCasesEveryScriptAndKeepsIllFormedBytes) {
    for (const auto& c : LOWER_CASES) {
        // The checks below do not stop the loop, so the trace is what ties a failure to its row.
        SCOPED_TRACE(c.what);
        const std::string lower = utf8_lower(c.text);
        EXPECT_EQ(lower, c.lower);
        // Lower-casing never turns valid text into invalid text or the reverse, and once is enough.
        EXPECT_EQ(is_valid_utf8(lower), is_valid_utf8(c.text));
        EXPECT_EQ(utf8_lower(lower), lower);
    }
}

// Encodes by hand, independently of the code under test. The shortest form here has two bytes, so
// cp must be at least 0x80: 0x41 would come out as the overlong C1 81 that the table above lists
// as ill-formed. U+20AC gives E2 82 AC.
void append_code_point(std::string& out, uint32_t cp) {
    if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    // The low six bits end every form, whichever branch wrote the bytes before them.
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

// Every character beyond ASCII in one text: whatever lengths the lower cases have, the result is
// valid text, and lower-cased text is left as it is.
TEST(Utf8Lower, WholeCodeSpaceStaysValid) {
    std::string all;
    // Surrogates, 0xD800 to 0xDFFF, are left out because they have no valid UTF-8 encoding and
    // would make the whole text invalid.
    for (uint32_t cp = 0x80; cp <= 0x10FFFF; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF) append_code_point(all, cp);
    // The later checks mean something only if the input itself is valid, so this one stops the
    // test.
    ASSERT_TRUE(is_valid_utf8(all));
    const std::string lower = utf8_lower(all);
    EXPECT_TRUE(is_valid_utf8(lower));
    // A utf8_lower that returned its input untouched would pass the other checks; this one catches
    // it.
    EXPECT_NE(lower, all);
    EXPECT_EQ(utf8_lower(lower), lower);
}

}  // namespace
