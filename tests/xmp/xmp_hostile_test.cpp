// Sidecars that other readers must agree with, and hostile ones that must neither hang the
// program nor be half-imported: control characters, line ends in attribute values, ">" in
// foreign attributes, NUL-padded files, our layout with a foreign property, misleading values,
// FIFOs and huge files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <pugixml.hpp>

#include "testkit.h"
#include "xmp/xmp_document.h"
#include "xmp/xmp_dom.h"
#include "xmp/xmp_files.h"
#include "xmp/xmp_import.h"
#include "xmp/xmp_sidecar_writer.h"
#include "xmp/xmp_text.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

// What an XML 1.0 parser refuses: a control character, raw or as a character reference.
bool holds_forbidden_characters(const std::string& doc) {
    for (char c : doc)
        if (is_forbidden_in_xml(c)) return true;
    for (int n = 0; n < 32; ++n) {
        if (n == 9 || n == 10 || n == 13) continue;
        for (const std::string& ref : {"&#" + std::to_string(n) + ";", "&#0" + std::to_string(n) + ";"})
            if (doc.find(ref) != std::string::npos) return true;
    }
    return false;
}

TEST(XmpEscape, ControlCharactersDroppedLineEndsAndTabsReferenced) {
    struct Case {
        std::string plain, escaped;
    } cases[] = {
        {std::string("a\x01" "b\x1f" "c\x00" "d", 7), "abcd"},
        {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
        {"x > y", "x &gt; y"},
    };
    for (const Case& c : cases) EXPECT_EQ(xmp_escape(c.plain), c.escaped);
    EXPECT_EQ(xmp_unescape("a&#9;b&#10;c&#13;d"), "a\tb\nc\rd");
}

// One text with everything hostile at once, through both writers, read back by the XML reader.
TEST(HostileTexts, BothWritersGiveWellFormedDocumentsThatReadBackTheSame) {
    std::string hostile = "Line1\nLine2\r\n\ttab & <b> \"q\" 'a' > ";
    for (int c = 1; c < 32; ++c) hostile += static_cast<char>(c);
    hostile += " fin";
    // Controls gone; tab, line feed and carriage return (codes 9, 10, 13 of the run) kept.
    const std::string expected_headline = "Line1\nLine2\r\n\ttab & <b> \"q\" 'a' > \t\n\r fin";
    ImageMeta meta;
    meta.stars = 2;
    meta.iptc = IptcData{};
    meta.iptc->headline = hostile;
    meta.iptc->caption = hostile;
    meta.iptc->keywords = {hostile};

    const std::string own = build_xmp_document("IMG\x02.jpg", meta, {}, std::nullopt);
    const std::string foreign_before =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
        "xmlns:my='urn:my' my:Keep='a &gt; b &#10; c'/></rdf:RDF></x:xmpmeta>\n";
    const auto foreign = update_foreign_xmp(foreign_before, xmp_properties_for(meta, {}, std::nullopt));
    ASSERT_TRUE(foreign);
    for (const std::string& doc : {own, *foreign}) {
        EXPECT_FALSE(holds_forbidden_characters(doc)) << doc;
        pugi::xml_document parsed;
        ASSERT_TRUE(parsed.load_string(doc.c_str())) << doc;
        // No raw ">" or line end inside any attribute value of the output.
        for (size_t q = doc.find("=\""); q != std::string::npos; q = doc.find("=\"", q + 1)) {
            const size_t end = doc.find('"', q + 2);
            const std::string value = doc.substr(q + 2, end - q - 2);
            EXPECT_EQ(value.find_first_of(">\n\r\t"), std::string::npos) << value;
        }
        const XmpValues v = read_xmp_values(doc);
        // Values are trimmed at both ends when read, as every reader of ours always did.
        EXPECT_EQ(v.iptc.headline, std::string(trim_white_space(expected_headline)));
        EXPECT_EQ(v.iptc.caption, std::string(trim_white_space(expected_headline)));
        EXPECT_EQ(v.rating, 2);
    }
    // The foreign attribute keeps its value: "&gt;" and "&#10;" survive as what they mean.
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(foreign->c_str()));
    EXPECT_STREQ(parsed.select_node("//rdf:Description").node().attribute("my:Keep").value(), "a > b \n c");
}

// A headline that looks like the start of another attribute misleads a text search, not a parser.
TEST(HostileTexts, OwnDocumentsAreReadWithTheXmlParser) {
    ImageMeta meta;
    meta.iptc = IptcData{};
    meta.iptc->headline = "Voir photoshop:City=\"Paris\" xmp:Rating=\"5\"";
    meta.iptc->city = "Lyon";
    meta.stars = 1;
    const XmpValues v = read_xmp_values(build_xmp_document("a.jpg", meta, {}, std::nullopt));
    EXPECT_EQ(v.iptc.city, "Lyon");
    EXPECT_EQ(v.rating, 1);
    EXPECT_EQ(v.iptc.headline, meta.iptc->headline);
}

TEST(HostileFiles, OurLayoutWithAForeignPropertyIsUpdatedInPlace) {
    ImageMeta two;
    two.stars = 2;
    std::string doc = build_xmp_document("a.jpg", two, {}, std::nullopt);
    ASSERT_EQ(classify_xmp_document(doc), XmpDocumentKind::own);
    const std::string marker = "    xmp:Rating=\"2\"\n";
    doc.replace(doc.find(marker), marker.size(), marker + "    xmlns:my=\"urn:my\"\n    my:Keep=\"garder\"\n");
    ASSERT_EQ(classify_xmp_document(doc), XmpDocumentKind::foreign);

    testkit::TempDir dir;
    testkit::write_text(dir / "a.xmp", doc);
    const std::vector<std::string> photos = {(dir / "a.jpg").string()};
    MetaMap metas;
    metas[photos[0]].stars = 4;
    XmpSidecarWriter writer;
    EXPECT_EQ(writer.write_all(photos, metas, {}, {}).written, 1u);
    const std::string after = testkit::read_text(dir / "a.xmp");
    EXPECT_NE(after.find("my:Keep=\"garder\""), std::string::npos) << after;
    EXPECT_EQ(read_xmp_values(after).rating, 4);
}

// A file padded with NUL bytes after a crash is imported and updated alike; one that does not
// parse is neither imported nor touched, so a later decision is never undone by it.
TEST(HostileFiles, ImportAndUpdateAgreeOnDamagedSidecars) {
    testkit::TempDir dir;
    ImageMeta three;
    three.stars = 3;
    const std::string padded = build_xmp_document("a.jpg", three, {}, std::nullopt) + std::string(64, '\0');
    const std::string broken = "<?xml version='1.0'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                               "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                               "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='5'>";
    testkit::write_text(dir / "a.xmp", padded);
    testkit::write_text(dir / "b.xmp", broken);
    const std::vector<std::string> photos = {(dir / "a.jpg").string(), (dir / "b.jpg").string()};
    MetaMap metas;
    AdjustMap adjusts;
    CropMap crops;
    XmpSidecarWriter writer;
    const XmpImport imported = import_xmp_sidecars(photos, metas, adjusts, crops, &writer);
    EXPECT_EQ(metas[photos[0]].stars, 3);
    EXPECT_FALSE(metas.count(photos[1]));
    ASSERT_EQ(imported.problems.size(), 1u);
    EXPECT_EQ(imported.problems[0].sidecar, (dir / "b.xmp").string());

    metas[photos[0]].stars = 1;
    metas[photos[1]].stars = 1;
    const auto report = writer.write_all(photos, metas, adjusts, crops);
    EXPECT_EQ(report.written, 1u);
    EXPECT_EQ(report.left_alone, 1u);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].photos, std::vector<std::string>{photos[1]});
    EXPECT_FALSE(report.problems[0].failed);
    EXPECT_EQ(testkit::read_text(dir / "a.xmp"), build_xmp_document("a.jpg", metas[photos[0]], {}, std::nullopt));
    EXPECT_EQ(testkit::read_text(dir / "b.xmp"), broken);
    // A foreign document padded with NULs is rewritten without them.
    const std::string foreign = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                                "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                                "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='1'/></rdf:RDF></x:xmpmeta>\n";
    const auto updated = update_foreign_xmp(foreign + std::string(10, '\0'), xmp_properties_for(metas[photos[0]], {}, std::nullopt));
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->find('\0'), std::string::npos);
}

// A FIFO named like a sidecar, a link to /dev/zero and a file over 16 MB: nothing blocks,
// nothing is imported from them, nothing is written over them, and each is reported.
TEST(HostileFiles, NonRegularAndHugeSidecarsAreReportedNotRead) {
    testkit::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.xmp").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir / "zero.xmp");
    ImageMeta five;
    five.stars = 5;
    std::string huge = build_xmp_document("huge.jpg", five, {}, std::nullopt);
    huge.insert(huge.find("</x:xmpmeta>"), std::string(XMP_MAX_BYTES, ' '));
    testkit::write_text(dir / "huge.xmp", huge);
    const std::vector<std::string> photos = {(dir / "fifo.jpg").string(), (dir / "huge.jpg").string(),
                                             (dir / "zero.jpg").string()};
    auto run = std::async(std::launch::async, [&] {
        MetaMap metas;
        AdjustMap adjusts;
        CropMap crops;
        XmpSidecarWriter writer;
        const XmpImport imported = import_xmp_sidecars(photos, metas, adjusts, crops, &writer);
        for (const auto& p : photos) metas[p].stars = 2;
        const auto report = writer.write_all(photos, metas, adjusts, crops);
        const auto again = writer.write_all(photos, metas, adjusts, crops);
        return std::make_tuple(imported, metas, report, again);
    });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "blocked on a sidecar";
    const auto [imported, metas, report, again] = run.get();
    // The link leads out of the folder: reported as a linked sidecar, the others as problems.
    EXPECT_EQ(imported.problems.size(), 2u);
    EXPECT_EQ(imported.linked, std::vector<std::string>{(dir / "zero.xmp").string()});
    EXPECT_EQ(report.problems.size(), 3u);
    EXPECT_EQ(again.problems.size(), 3u);  // still reported: the decisions are not in those files
    EXPECT_EQ(report.written, 0u);
    EXPECT_EQ(fs::file_size(dir / "huge.xmp"), huge.size());
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.xmp"));
    EXPECT_TRUE(fs::is_symlink(dir / "zero.xmp"));
}

// Develop values beyond the sliders' ranges read as the nearest end; what is not a finite number
// reads as 0. Exposure is -1..+1, the others (temperature on the slider scale) -100..+100.
TEST(OutOfRangeValues, ReadAsTheirSlidersEnds) {
    struct Case {
        const char* text;
        float exposure;
        float other;
        float temperature;  // the text read as a temperature (kelvin above 200 in absolute value)
    };
    const Case cases[] = {
        {"+99", 1, 99, 99},
        {"-1e30", -1, -100, -100},
        {"1e38", 1, 100, 100},
        {"1e39", 0, 0, 0},  // beyond a 32-bit float: unparsable
        {"nan", 0, 0, 0},
        {"NaN", 0, 0, 0},
        {"inf", 0, 0, 0},
        {"-inf", 0, 0, 0},
        {"+100.5", 1, 100, 100},
        {"2000", 1, 100, -100},
        {"-0.40", -0.4f, -0.4f, -0.4f},
    };
    for (const Case& c : cases) {
        XmpRawProperties raw;
        for (auto& a : raw.adjust) a = c.text;
        const auto v = interpret_xmp(raw).adjust.values();
        EXPECT_EQ(v[0], c.exposure) << c.text;
        for (size_t i = 1; i < v.size(); ++i)
            EXPECT_EQ(v[i], i == TEMPERATURE_INDEX ? c.temperature : c.other) << c.text << " " << ADJUST_PROPERTY_NAMES[i];
    }
}

// A sidecar with values beyond the ranges, in this program's layout or another program's, is read
// clamped and left as it is by every pass until its photo changes: reading it is no change. The
// first change writes the clamped values, keeping the other program's properties.
TEST(OutOfRangeValues, SidecarIsRewrittenOnlyWhenItsPhotoChanges) {
    testkit::TempDir dir;
    ImageMeta two;
    two.stars = 2;
    AdjustParams wild;
    wild.brightness = 99;
    wild.contrast = -1e30f;
    wild.shadows = 1e38f;
    const std::string own = build_xmp_document("own.jpg", two, wild, std::nullopt);
    ASSERT_EQ(classify_xmp_document(own), XmpDocumentKind::own);
    const std::string foreign =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
        "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/' "
        "xmlns:my='urn:my' xmp:Rating='2' crs:Exposure2012='+99' crs:Contrast2012='-1e30' "
        "crs:Shadows2012='1e38' crs:Temperature='60000' my:Keep='garder'/></rdf:RDF></x:xmpmeta>\n";
    testkit::write_text(dir / "own.xmp", own);
    testkit::write_text(dir / "foreign.xmp", foreign);
    const std::vector<std::string> photos = {(dir / "foreign.jpg").string(), (dir / "other.jpg").string(),
                                             (dir / "own.jpg").string()};
    MetaMap metas;
    AdjustMap adjusts;
    CropMap crops;
    XmpSidecarWriter writer;
    import_xmp_sidecars(photos, metas, adjusts, crops, &writer);
    for (const std::string& p : {photos[0], photos[2]}) {
        SCOPED_TRACE(p);
        ASSERT_TRUE(adjusts.count(p));
        EXPECT_EQ(adjusts[p].brightness, 1.0f);
        EXPECT_EQ(adjusts[p].contrast, -100.0f);
        EXPECT_EQ(adjusts[p].shadows, 100.0f);
        EXPECT_EQ(metas[p].stars, 2);
    }
    EXPECT_EQ(adjusts[photos[0]].temperature, 100.0f);

    // Another photo is rated: the pass leaves both sidecars exactly as they were.
    metas[photos[1]].stars = 3;
    auto report = writer.write_all(photos, metas, adjusts, crops);
    EXPECT_EQ(report.written, 1u);
    EXPECT_TRUE(fs::exists(dir / "other.xmp"));
    EXPECT_EQ(testkit::read_text(dir / "own.xmp"), own);
    EXPECT_EQ(testkit::read_text(dir / "foreign.xmp"), foreign);

    // Both photos change: their sidecars now say the clamped values.
    metas[photos[0]].stars = 4;
    metas[photos[2]].stars = 4;
    report = writer.write_all(photos, metas, adjusts, crops);
    EXPECT_EQ(report.written, 2u);
    for (const char* name : {"own.xmp", "foreign.xmp"}) {
        SCOPED_TRACE(name);
        const std::string after = testkit::read_text(dir / name);
        const XmpValues v = read_xmp_values(after);
        EXPECT_EQ(v.rating, 4);
        EXPECT_EQ(v.adjust.brightness, 1.0f);
        EXPECT_EQ(v.adjust.contrast, -100.0f);
        EXPECT_EQ(v.adjust.shadows, 100.0f);
        EXPECT_FALSE(adjustments_beyond_ranges(read_xmp_properties(after))) << after;
    }
    EXPECT_NE(testkit::read_text(dir / "foreign.xmp").find("garder"), std::string::npos);
}

// What the XML parser makes of character references to U+FFFE, U+FFFF or a lone surrogate in
// another program's sidecar never goes back out raw: the updated document is one every XML reader
// takes.
TEST(HostileTexts, ForbiddenCharacterReferencesInAForeignSidecarAreDropped) {
    const std::string before =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
        "xmlns:my='urn:my' my:Attr='a&#xFFFE;b&#xD800;c'><my:Element>d&#xFFFF;e</my:Element>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>\n";
    ImageMeta meta;
    meta.stars = 1;
    meta.iptc = IptcData{};
    meta.iptc->headline = "titre\xEF\xBF\xBE";
    const auto after = update_foreign_xmp(before, xmp_properties_for(meta, {}, std::nullopt));
    ASSERT_TRUE(after);
    for (const char* bytes : {"\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xED\xA0\x80"})
        EXPECT_EQ(after->find(bytes), std::string::npos) << *after;
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(after->c_str()));
    EXPECT_STREQ(parsed.select_node("//rdf:Description").node().attribute("my:Attr").value(), "abc");
    EXPECT_EQ(read_xmp_values(*after).iptc.headline, "titre");
}

}  // namespace
}  // namespace tessaron
