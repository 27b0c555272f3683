// The document this program writes, byte for byte, and its number formats.
#include <gtest/gtest.h>

#include "xmp/xmp_document.h"
#include "xmp/xmp_values.h"

namespace tessaron {
namespace {

// Everything before the rdf:Description start tag, which is where the first variable part, the
// photo's name, comes in.
constexpr const char* HEAD_TO_NAMESPACES =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"tessaron\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";

// These declarations are expected in every document, even when no property uses the prefix.
constexpr const char* NAMESPACES =
    "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
    "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
    "    xmlns:photomechanic=\"http://ns.camerabits.com/photomechanic/1.0/\"\n";

constexpr const char* TAIL =
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

// Builds the expected text around the parts that vary. The properties are attribute lines, so they
// go before the closing bracket of the start tag, while lists holds child elements and goes after
// it. All arguments are inserted as they are, so callers pass text that is already escaped and
// indented, with a newline after each line.
std::string document(const std::string& about, const std::string& properties, const std::string& lists = "") {
    return std::string(HEAD_TO_NAMESPACES) + "  <rdf:Description rdf:about=\"" + about + "\"\n" + NAMESPACES +
           properties + "    >\n" + lists + TAIL;
}

TEST(BuildXmpDocument, StarsLabelAndExposure) {
    ImageMeta meta;
    meta.stars = 2;
    meta.color = ColorLabel::Green;
    AdjustParams adjust;
    // Brightness is written as the exposure line. The other adjustments stay zero and so produce
    // no line at all.
    adjust.brightness = 0.5f;
    EXPECT_EQ(build_xmp_document("IMG_0042.JPG", meta, adjust, std::nullopt),
              document("IMG_0042.JPG",
                       "    xmp:Rating=\"2\"\n"
                       "    xmp:Label=\"Green\"\n"
                       "    crs:ProcessVersion=\"11.0\"\n"
                       "    crs:Exposure2012=\"+0.50\"\n"
                       "    crs:HasSettings=\"True\"\n"));
}

TEST(BuildXmpDocument, EveryLineInTemplateOrder) {
    ImageMeta meta;
    meta.stars = 4;
    meta.color = ColorLabel::Purple;
    meta.tagged = true;
    IptcData iptc;
    iptc.creator = "Émile & <Zola>";
    iptc.copyright = "© \"Studio\"";
    iptc.headline = "Une & deux";
    iptc.caption = "Café <b> \"q\" 日本";
    // The empty keyword in the middle is expected back as an empty rdf:li, so items are neither
    // dropped nor joined.
    iptc.keywords = {"a", "", "b"};
    iptc.city = "Zürich";
    // The quotes and angle brackets come back as entities but the apostrophe does not: attribute
    // values here are enclosed in double quotes, where it needs no escaping.
    iptc.country = "\"Côte\" <d'Ivoire>";
    meta.iptc = iptc;
    // Filled by position, in the same order as the lines expected below: 0.35 is the exposure, 10
    // the temperature and -8 the dehaze. Every field is nonzero so that each one writes its line.
    // The temperature is an offset turned into kelvin, 5500 + 20 * 10 = 5700, and is written
    // without a sign.
    const AdjustParams adjust{0.35f, -40, 25, 1, -1, 100, 10, -3, 4, 5, 6, 7, -8};
    // Left, top, right and bottom edges as fractions of the frame, not a position with a width and
    // height.
    const CropRect crop{0.125f, 0.01f, 0.9f, 0.75f};
    EXPECT_EQ(build_xmp_document("Tom & \"Jerry\".CR2", meta, adjust, crop),
              document("Tom &amp; &quot;Jerry&quot;.CR2",
                       "    xmp:Rating=\"4\"\n"
                       "    xmp:Label=\"Purple\"\n"
                       "    photomechanic:Tagged=\"True\"\n"
                       "    photoshop:Headline=\"Une &amp; deux\"\n"
                       "    photoshop:City=\"Zürich\"\n"
                       "    photoshop:Country=\"&quot;Côte&quot; &lt;d'Ivoire&gt;\"\n"
                       "    crs:HasCrop=\"True\"\n"
                       "    crs:CropLeft=\"0.125000\"\n"
                       "    crs:CropTop=\"0.010000\"\n"
                       "    crs:CropRight=\"0.900000\"\n"
                       "    crs:CropBottom=\"0.750000\"\n"
                       "    crs:CropAngle=\"0\"\n"
                       "    crs:ProcessVersion=\"11.0\"\n"
                       "    crs:Exposure2012=\"+0.35\"\n"
                       "    crs:Highlights2012=\"-40\"\n"
                       "    crs:Shadows2012=\"+25\"\n"
                       "    crs:Whites2012=\"+1\"\n"
                       "    crs:Blacks2012=\"-1\"\n"
                       "    crs:Contrast2012=\"+100\"\n"
                       "    crs:WhiteBalance=\"Custom\"\n"
                       "    crs:Temperature=\"5700\"\n"
                       "    crs:Tint=\"-3\"\n"
                       "    crs:Vibrance=\"+4\"\n"
                       "    crs:Saturation=\"+5\"\n"
                       "    crs:Texture2012=\"+6\"\n"
                       "    crs:Clarity2012=\"+7\"\n"
                       "    crs:Dehaze=\"-8\"\n"
                       "    crs:HasSettings=\"True\"\n",
                       "   <dc:creator>\n"
                       "    <rdf:Seq>\n"
                       "     <rdf:li>Émile &amp; &lt;Zola&gt;</rdf:li>\n"
                       "    </rdf:Seq>\n"
                       "   </dc:creator>\n"
                       "   <dc:rights>\n"
                       "    <rdf:Alt>\n"
                       "     <rdf:li xml:lang=\"x-default\">© &quot;Studio&quot;</rdf:li>\n"
                       "    </rdf:Alt>\n"
                       "   </dc:rights>\n"
                       "   <dc:description>\n"
                       "    <rdf:Alt>\n"
                       "     <rdf:li xml:lang=\"x-default\">Café &lt;b&gt; &quot;q&quot; 日本</rdf:li>\n"
                       "    </rdf:Alt>\n"
                       "   </dc:description>\n"
                       "   <dc:subject>\n"
                       "    <rdf:Bag>\n"
                       "     <rdf:li>a</rdf:li>\n"
                       "     <rdf:li></rdf:li>\n"
                       "     <rdf:li>b</rdf:li>\n"
                       "    </rdf:Bag>\n"
                       "   </dc:subject>\n"));
}

// Each case is compared as a whole document, so a line that should be absent fails the test just
// as a wrong one does. ProcessVersion is expected in every case, HasSettings only in those with a
// nonzero adjustment.
TEST(BuildXmpDocument, LinesLeftOutOrChanged) {
    struct Case {
        const char* what;
        ImageMeta meta;
        AdjustParams adjust;
        std::optional<CropRect> crop;
        std::string about;
        std::string properties;
        std::string lists;
    };
    ImageMeta rejected;
    rejected.stars = 3;
    rejected.reject = true;
    ImageMeta odd_label;
    // The enum can hold a number that has no named label, so the writer has to cope with it.
    odd_label.color = ColorLabel{7};
    ImageMeta empty_texts;
    // IPTC data is present here but has nothing in it, which must give the same document as having
    // none.
    empty_texts.iptc = IptcData{};
    empty_texts.iptc->keywords = {};
    empty_texts.iptc->creator = "";
    ImageMeta two_keywords;
    two_keywords.iptc = IptcData{};
    two_keywords.iptc->keywords = {"a", "b"};
    AdjustParams temperature_only;
    // 5500 + 20 * -200 = 1500, which is under the lower limit.
    temperature_only.temperature = -200;
    AdjustParams hot;
    // 5500 + 20 * 3000 = 65500, which is over the upper limit.
    hot.temperature = 3000;
    const Case cases[] = {
        {"rejected photos are -1 whatever their stars", rejected, {}, std::nullopt, "a.jpg",
         "    xmp:Rating=\"-1\"\n    crs:ProcessVersion=\"11.0\"\n", ""},
        {"a label number without a name writes no label", odd_label, {}, std::nullopt, "a.jpg",
         "    xmp:Rating=\"0\"\n    crs:ProcessVersion=\"11.0\"\n", ""},
        {"empty IPTC fields write nothing", empty_texts, {}, std::nullopt, "a.jpg",
         "    xmp:Rating=\"0\"\n    crs:ProcessVersion=\"11.0\"\n", ""},
        {"keywords are plain items in order", two_keywords, {}, std::nullopt, "a.jpg",
         "    xmp:Rating=\"0\"\n    crs:ProcessVersion=\"11.0\"\n",
         "   <dc:subject>\n    <rdf:Bag>\n     <rdf:li>a</rdf:li>\n     <rdf:li>b</rdf:li>\n    </rdf:Bag>\n"
         "   </dc:subject>\n"},
        {"a crop within 0.001 of the frame is no crop", {}, {}, CropRect{0.0005f, 0, 1, 0.9995f}, "a.jpg",
         "    xmp:Rating=\"0\"\n    crs:ProcessVersion=\"11.0\"\n", ""},
        {"a crop off the frame by 0.01 is written", {}, {}, CropRect{0.01f, 0, 1, 1}, "a.jpg",
         "    xmp:Rating=\"0\"\n    crs:HasCrop=\"True\"\n    crs:CropLeft=\"0.010000\"\n"
         "    crs:CropTop=\"0.000000\"\n    crs:CropRight=\"1.000000\"\n    crs:CropBottom=\"1.000000\"\n"
         "    crs:CropAngle=\"0\"\n    crs:ProcessVersion=\"11.0\"\n",
         ""},
        {"-200 is 1500 K, clamped to 2000", {}, temperature_only, std::nullopt, "a.jpg",
         "    xmp:Rating=\"0\"\n    crs:ProcessVersion=\"11.0\"\n    crs:WhiteBalance=\"Custom\"\n"
         "    crs:Temperature=\"2000\"\n    crs:HasSettings=\"True\"\n",
         ""},
        {"+3000 is clamped to 50000 K", {}, hot, std::nullopt, "a.jpg",
         "    xmp:Rating=\"0\"\n    crs:ProcessVersion=\"11.0\"\n    crs:WhiteBalance=\"Custom\"\n"
         "    crs:Temperature=\"50000\"\n    crs:HasSettings=\"True\"\n",
         ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_xmp_document(c.about, c.meta, c.adjust, c.crop), document(c.about, c.properties, c.lists))
            << c.what;
}

// The bytes 0xFF and 0xFE never occur in valid UTF-8, and copying them would make the XML invalid.
// The document is still built, only with an empty rdf:about.
TEST(BuildXmpDocument, NameThatIsNotUtf8GivesAnEmptyAbout) {
    const std::string doc = build_xmp_document("IMG_\xff\xfe.JPG", ImageMeta{}, AdjustParams{}, std::nullopt);
    EXPECT_NE(doc.find("  <rdf:Description rdf:about=\"\"\n"), std::string::npos);
}

// The field index selects the format: two decimals for index 0, kelvin for index 6 and whole
// numbers for the others tried here. Ties go to the even neighbour, so 2.5 gives +2 and 3.5 gives
// +4. The sign comes from the value before rounding, which is why 0.4 reads +0 and -0.4 reads -0.
// A value of exactly zero gives an empty string.
TEST(XmpNumberFormats, SignedKelvinAndCrop) {
    struct Case {
        size_t index;  // AdjustParams field
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0, 0.35f, "+0.35"},  {0, -1.0f, "-1.00"},   {0, 0.125f, "+0.12"},  // exact tie: to even
        {0, -0.001f, "-0.00"}, {0, 0.0f, ""},         {1, -40.0f, "-40"},    {2, 25.0f, "+25"},
        {3, 2.5f, "+2"},       {4, 3.5f, "+4"},       {5, 0.4f, "+0"},       {12, -0.4f, "-0"},
        {6, 10.0f, "5700"},    {6, -200.0f, "2000"},  {6, 3000.0f, "50000"}, {6, 100.0f, "7500"},
        {6, 0.01f, "5500"},    {6, -0.01f, "5499"},  // 5499.8 truncated toward zero
    };
    for (const Case& c : cases) EXPECT_EQ(format_adjustment(c.index, c.value), c.text) << c.index << " " << c.value;
    EXPECT_EQ(format_crop(0.125f), "0.125000");
    EXPECT_EQ(format_crop(0.01f), "0.010000");
    EXPECT_EQ(format_crop(1.0f), "1.000000");
    // Less than half of the last decimal place, so it rounds to zero instead of switching to
    // exponent notation.
    EXPECT_EQ(format_crop(0.0000004f), "0.000000");
}

// The whole text has to be a decimal number that fits a float. A leading space, a unit after the
// digits or a second sign rejects it, and so do hexadecimal, nan and inf, which the C library's
// strtof would accept. 1e40 is refused because the largest float is about 3.4e38.
TEST(XmpNumberFormats, ParsesWholeFiniteNumbersOnly) {
    struct Case {
        const char* text;
        // No value means the text was refused, which keeps a refusal apart from a parsed 0.
        std::optional<float> value;
    };
    const Case cases[] = {
        {"+0.50", 0.5f},  {"-1", -1.0f},        {"1e3", 1000.0f},     {".5", 0.5f},
        {"5700", 5700.0f}, {" 5", std::nullopt}, {"5 K", std::nullopt}, {"", std::nullopt},
        {"+-1", std::nullopt}, {"++1", std::nullopt}, {"0x10", std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt}, {"1e40", std::nullopt}, {"abc", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_float32(c.text), c.value) << c.text;
}

// Null pointers count as nothing to say, and so do objects whose fields are all empty. Each
// positive case then sets a single field and passes null for the other arguments, so that field
// alone has to decide the answer.
TEST(XmpHasContent, NothingToSayOnlyWhenEverythingIsEmpty) {
    EXPECT_FALSE(xmp_has_content(nullptr, nullptr, nullptr));
    ImageMeta meta;
    meta.iptc = IptcData{};
    meta.ai_rating_artistic = 4;  // not the overall rating
    const AdjustParams zero;
    // Left and bottom are each 0.0005 away from the full frame, inside the 0.001 tolerance, so
    // this is not a crop.
    const CropRect frame{0.0005f, 0, 1, 0.9995f};
    EXPECT_FALSE(xmp_has_content(&meta, &zero, &frame));

    ImageMeta described;
    described.ai_description = "un chat";
    ImageMeta overall;
    overall.ai_rating_overall = 3;
    ImageMeta tagged;
    tagged.tagged = true;
    AdjustParams tint;
    // Small and negative on purpose: an adjustment counts as soon as it differs from zero,
    // whatever its sign.
    tint.tint = -0.5f;
    const CropRect crop{0.01f, 0, 1, 1};
    EXPECT_TRUE(xmp_has_content(&described, nullptr, nullptr));
    EXPECT_TRUE(xmp_has_content(&overall, nullptr, nullptr));
    EXPECT_TRUE(xmp_has_content(&tagged, nullptr, nullptr));
    EXPECT_TRUE(xmp_has_content(nullptr, &tint, nullptr));
    EXPECT_TRUE(xmp_has_content(nullptr, nullptr, &crop));
}

}  // namespace
}  // namespace tessaron
