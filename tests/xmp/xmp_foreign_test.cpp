// Sidecars written by other software: read through the XML parser, updated property by property.
#include <gtest/gtest.h>

#include "xmp/xmp_document.h"
#include "xmp/xmp_dom.h"
#include "xmp/xmp_import.h"

namespace tessaron {
namespace {

// Element form, one rdf:Description per schema, single quotes, an xpacket wrapper.
const std::string EXIFTOOL_STYLE =
    "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
    "\n"
    " <rdf:Description rdf:about=''\n"
    "  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
    "  <dc:subject>\n"
    "   <rdf:Bag>\n"
    "    <rdf:li>old</rdf:li>\n"
    "    <rdf:li>keyword</rdf:li>\n"
    "   </rdf:Bag>\n"
    "  </dc:subject>\n"
    " </rdf:Description>\n"
    "\n"
    " <rdf:Description rdf:about=''\n"
    "  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
    "  <xmp:CreatorTool>Other &amp; Co</xmp:CreatorTool>\n"
    "  <xmp:Rating>3</xmp:Rating>\n"
    "  <xmp:Label>Red</xmp:Label>\n"
    " </rdf:Description>\n"
    "</rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end='w'?>";

// Attribute form with develop settings this program does not know, and values that read the
// same as what this program would write without being written the same way.
const std::string LIGHTROOM_STYLE =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
    "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "    xmlns:photomechanic=\"http://ns.camerabits.com/photomechanic/1.0/\"\n"
    "   xmp:Rating=\"2\"\n"
    "   xmp:Label=\"To print\"\n"
    "   photomechanic:Tagged=\"False\"\n"
    "   photoshop:City=\"Caf&#233; &amp; bar\"\n"
    "   crs:ProcessVersion=\"15.4\"\n"
    "   crs:WhiteBalance=\"As Shot\"\n"
    "   crs:Temperature=\"5200\"\n"
    "   crs:Exposure2012=\"+0.333\"\n"
    "   crs:Shadows2012=\"0\"\n"
    "   crs:Sharpness=\"40\"\n"
    "   crs:HasCrop=\"False\"\n"
    "   crs:CropLeft=\"0\"\n"
    "   crs:CropTop=\"0\"\n"
    "   crs:CropRight=\"1\"\n"
    "   crs:CropBottom=\"1\"\n"
    "   crs:HasSettings=\"True\">\n"
    "   <dc:creator>\n"
    "    <rdf:Seq>\n"
    "     <rdf:li>Ann</rdf:li>\n"
    "    </rdf:Seq>\n"
    "   </dc:creator>\n"
    "   <crs:ToneCurvePV2012>\n"
    "    <rdf:Seq>\n"
    "     <rdf:li>0, 0</rdf:li>\n"
    "     <rdf:li>255, 255</rdf:li>\n"
    "    </rdf:Seq>\n"
    "   </crs:ToneCurvePV2012>\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

// Holds what the update tests start from: one photo's metadata, develop values and crop. A test
// gets one by importing a sidecar or by filling fields by hand, turns it into properties with
// desired(), and hands those to update_foreign_xmp() together with the document text. The result
// is then compared as exact text, or read back with read_xmp_values(). A default Record stands for
// a photo with nothing to say.
struct Record {
    ImageMeta meta;
    AdjustParams adjust;
    // Empty means the photo is not cropped, which differs from a crop rectangle that happens to
    // hold default values.
    std::optional<CropRect> crop;
};

// What a photo holds after importing `text` into empty records.
Record imported(const std::string& text) {
    // The maps start empty, so whatever ends up under the key "p" can only come from `text`.
    MetaMap metas;
    AdjustMap adjusts;
    CropMap crops;
    merge_xmp_values("p", read_xmp_values(text), metas, adjusts, crops);
    // operator[] adds a default entry when the import stored none, so a sidecar without develop
    // values still gives a usable Record.
    Record r{metas["p"], adjusts["p"], std::nullopt};
    // Looked up with count() first, because crops["p"] on its own would insert a default rectangle
    // and make an uncropped photo look cropped.
    if (crops.count("p")) r.crop = crops["p"];
    return r;
}

// Goes through xmp_properties_for(), so the tests ask for the same property texts that the
// function makes for any record instead of spelling them out by hand.
XmpRawProperties desired(const Record& r) { return xmp_properties_for(r.meta, r.adjust, r.crop); }

// No rating and a rating of 0 read alike: neither changes a photo at import.
XmpValues normalized(XmpValues v) {
    // An empty rating compares unequal to 0 and passes through untouched; only a stored 0 is
    // turned into an empty one.
    if (v.rating == 0) v.rating.reset();
    return v;
}

// The kind decides how a sidecar may be treated, so the cases cover its edges: another toolkit
// name is foreign, this program's own name or a blank file is own, and text that cannot be parsed
// or has no rdf:RDF is unusable.
TEST(ForeignXmp, ClassifiesWhoWroteADocument) {
    EXPECT_EQ(classify_xmp_document(EXIFTOOL_STYLE), XmpDocumentKind::foreign);
    EXPECT_EQ(classify_xmp_document(LIGHTROOM_STYLE), XmpDocumentKind::foreign);
    EXPECT_EQ(classify_xmp_document(build_xmp_document("a.jpg", {}, {}, std::nullopt)), XmpDocumentKind::own);
    // The toolkit name 'tessaron' is enough here, although the quotes and layout differ from what
    // build_xmp_document() gives and there is no rdf:Description.
    EXPECT_EQ(classify_xmp_document(
                  "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='tessaron'><rdf:RDF "
                  "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta>"),
              XmpDocumentKind::own);
    // A blank file holds nothing that would have to be preserved, so it counts as own and not as
    // unusable.
    EXPECT_EQ(classify_xmp_document(" \n"), XmpDocumentKind::own);
    // The first text never closes its elements; the next one is well-formed but has no rdf:RDF to
    // hold properties.
    EXPECT_EQ(classify_xmp_document("<x:xmpmeta><rdf:RDF>"), XmpDocumentKind::unusable);
    EXPECT_EQ(classify_xmp_document("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"), XmpDocumentKind::unusable);
    // A lone \xE9 byte followed by "<" is not valid UTF-8, and the document declares no other
    // encoding.
    EXPECT_EQ(classify_xmp_document(std::string("<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                                                "<a>\xE9</a></rdf:RDF>")),
              XmpDocumentKind::unusable);
    // The NUL is added as a one-character string because a literal converted to std::string would
    // end at it. Markup follows the NUL, so what comes before it must not be accepted as the whole
    // document.
    const std::string with_nul = std::string("<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/>") +
                                 std::string(1, '\0') + "<junk>";
    EXPECT_EQ(classify_xmp_document(with_nul), XmpDocumentKind::unusable);
}

TEST(ForeignXmp, ElementFormsAndXmlEntitiesAreImported) {
    const XmpValues e = read_xmp_values(EXIFTOOL_STYLE);
    EXPECT_EQ(e.rating, 3);
    EXPECT_EQ(e.color, ColorLabel::Red);
    EXPECT_EQ(e.iptc.keywords, (std::vector<std::string>{"old", "keyword"}));
    const XmpValues l = read_xmp_values(LIGHTROOM_STYLE);
    EXPECT_EQ(l.rating, 2);
    // "To print" is label text that names no colour, so it must read as no label at all.
    EXPECT_FALSE(l.color);
    EXPECT_FALSE(l.tagged);
    EXPECT_EQ(l.iptc.city, "Café & bar");
    EXPECT_EQ(l.iptc.creator, "Ann");
    // Temperature is stored in kelvin and read on the slider scale, with 5500 K as 0 and 20 K to a
    // step: (5200 - 5500) / 20 = -15.
    EXPECT_EQ(l.adjust.temperature, -15.0f);
    EXPECT_EQ(l.adjust.brightness, 0.333f);
    // The document does have crop edges, but HasCrop is False, so they must not produce a crop.
    EXPECT_FALSE(l.crop);
}

TEST(ForeignXmp, ADocumentThatAlreadySaysItIsLeftByteForByte) {
    for (const std::string* doc : {&EXIFTOOL_STYLE, &LIGHTROOM_STYLE}) {
        // Import followed by update with the same record must be a no-op. Comparing property texts
        // would not do: "+0.333" is not how this program writes exposure, which gets two decimals
        // (see "-0.50" below), yet it must not be rewritten.
        const auto updated = update_foreign_xmp(*doc, desired(imported(*doc)));
        ASSERT_TRUE(updated);
        // Equality of bytes means the input itself comes back. Writing the parsed tree out again
        // would already change the single quotes to double ones and add a final line end.
        EXPECT_EQ(*updated, *doc);
    }
}

TEST(ForeignXmp, ElementFormIsUpdatedInPlaceAndEverythingElseKept) {
    Record r = imported(EXIFTOOL_STYLE);
    r.meta.stars = 5;
    // An empty label has to remove the xmp:Label element together with its line, so the expected
    // text goes straight from the rating to the closing tag.
    r.meta.color.reset();
    // The iptc field is already filled because the sidecar has keywords; using -> on an empty one
    // would be undefined. The new list replaces both old items instead of being added to them, and
    // its "&" and "<" must come out escaped.
    r.meta.iptc->keywords = {"new & <fresh>"};
    const auto updated = update_foreign_xmp(EXIFTOOL_STYLE, desired(r));
    ASSERT_TRUE(updated);
    // Once something changes, the whole tree is written out again: double quotes, attributes on
    // one line and a final line end. Text between elements, the blank lines included, and the
    // xpacket wrapper stay.
    EXPECT_EQ(*updated,
              "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Image::ExifTool 12.57\">\n"
              "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
              "\n"
              " <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
              "  <dc:subject><rdf:Bag><rdf:li>new &amp; &lt;fresh&gt;</rdf:li></rdf:Bag></dc:subject>\n"
              " </rdf:Description>\n"
              "\n"
              " <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
              "  <xmp:CreatorTool>Other &amp; Co</xmp:CreatorTool>\n"
              "  <xmp:Rating>5</xmp:Rating>\n"
              " </rdf:Description>\n"
              "</rdf:RDF>\n"
              "</x:xmpmeta>\n"
              "<?xpacket end='w'?>\n");
}

TEST(ForeignXmp, NothingToSayRemovesOnlyOwnedProperties) {
    // An empty property set asks for every owned property to read as absent. Rating, City,
    // Temperature, Exposure2012 and dc:creator go, while Shadows2012 "0" and HasCrop "False" stay
    // because they already read as nothing.
    const auto updated = update_foreign_xmp(LIGHTROOM_STYLE, XmpRawProperties{});
    ASSERT_TRUE(updated);
    EXPECT_EQ(*updated,
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\">\n"
              " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
              "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
              "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
              "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
              "xmlns:photomechanic=\"http://ns.camerabits.com/photomechanic/1.0/\" "
              "xmp:Label=\"To print\" photomechanic:Tagged=\"False\" crs:ProcessVersion=\"15.4\" "
              "crs:WhiteBalance=\"As Shot\" crs:Shadows2012=\"0\" crs:Sharpness=\"40\" crs:HasCrop=\"False\" "
              "crs:CropLeft=\"0\" crs:CropTop=\"0\" crs:CropRight=\"1\" crs:CropBottom=\"1\" "
              "crs:HasSettings=\"True\">\n"
              "   <crs:ToneCurvePV2012>\n"
              "    <rdf:Seq>\n"
              "     <rdf:li>0, 0</rdf:li>\n"
              "     <rdf:li>255, 255</rdf:li>\n"
              "    </rdf:Seq>\n"
              "   </crs:ToneCurvePV2012>\n"
              "  </rdf:Description>\n"
              " </rdf:RDF>\n"
              "</x:xmpmeta>\n");
    // The label text reads as no label, so it already says what it should and stays.
    EXPECT_EQ(read_xmp_values(*updated), XmpValues{});
}

TEST(ForeignXmp, NewPropertiesGoWhereTheirSchemaIsOrGetTheirNamespaceDeclared) {
    // xmp is bound to another prefix; crs is bound to something else entirely.
    const std::string doc =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Other'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:crs='http://example.com/not-camera-raw/' crs:Mine='1'/>"
        "<rdf:Description rdf:about='' xmlns:xap='http://ns.adobe.com/xap/1.0/' xap:Rating='2'/>"
        "</rdf:RDF></x:xmpmeta>";
    Record r;
    r.meta.stars = 4;
    r.meta.color = ColorLabel::Yellow;
    // The iptc block must exist before a field in it can be set.
    r.meta.iptc = IptcData{};
    r.meta.iptc->caption = "Légende";
    r.adjust.brightness = -0.5f;
    const auto updated = update_foreign_xmp(doc, desired(r));
    ASSERT_TRUE(updated);
    // Label joins Rating under the existing xap prefix in the second description. The caption and
    // exposure have no schema in the document yet, so dc and crs are declared on the first
    // description. Since crs is taken there by another namespace, the new prefix becomes crs1, and
    // crs:Mine keeps its meaning.
    EXPECT_EQ(*updated,
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Other\">"
              "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
              "<rdf:Description rdf:about=\"\" xmlns:crs=\"http://example.com/not-camera-raw/\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
              "xmlns:crs1=\"http://ns.adobe.com/camera-raw-settings/1.0/\" crs:Mine=\"1\" "
              "crs1:Exposure2012=\"-0.50\" crs1:HasSettings=\"True\" crs1:ProcessVersion=\"11.0\">"
              "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Légende</rdf:li></rdf:Alt></dc:description>"
              "</rdf:Description>"
              "<rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" xap:Rating=\"4\" "
              "xap:Label=\"Yellow\"/>"
              "</rdf:RDF></x:xmpmeta>\n");
    // Reading back finds the values only if properties are matched by namespace and not by prefix,
    // as neither xap nor crs1 is the usual one.
    const XmpValues back = read_xmp_values(*updated);
    EXPECT_EQ(back.rating, 4);
    EXPECT_EQ(back.color, ColorLabel::Yellow);
    EXPECT_EQ(back.iptc.caption, "Légende");
    EXPECT_EQ(back.adjust.brightness, -0.5f);
}

TEST(ForeignXmp, TemperatureTakesItsCustomWhiteBalanceAlong) {
    // Ends inside the open rdf:Description tag, so each case can append its own attributes and the
    // closing text.
    const std::string head =
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description xmlns:crs='http://ns.adobe.com/camera-raw-settings/1.0/' ";
    for (const char* balance : {"As Shot", "Custom"}) {
        const std::string doc =
            head + "crs:WhiteBalance='" + balance + "' crs:Temperature='5200'/></rdf:RDF>";
        const auto cleared = update_foreign_xmp(doc, XmpRawProperties{});
        ASSERT_TRUE(cleared);
        EXPECT_EQ(cleared->find("crs:Temperature"), std::string::npos);
        // Both sides are booleans: the white balance must survive exactly when it was "As Shot".
        // "Custom" only accompanies a temperature and has to go with it.
        EXPECT_EQ(cleared->find("WhiteBalance") != std::string::npos, std::string(balance) == "As Shot") << balance;
    }
    // A slider value of 10 is 5500 + 10 * 20 = 5700 K. Setting it must also turn the existing "As
    // Shot" into "Custom".
    Record warm;
    warm.adjust.temperature = 10;
    const auto set = update_foreign_xmp(head + "crs:WhiteBalance='As Shot'/></rdf:RDF>", desired(warm));
    ASSERT_TRUE(set);
    EXPECT_NE(set->find("crs:WhiteBalance=\"Custom\""), std::string::npos);
    EXPECT_NE(set->find("crs:Temperature=\"5700\""), std::string::npos);
}

TEST(ForeignXmp, DuplicatesAndAttributeFormListsCollapseToOneProperty) {
    const std::string doc =
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:dc='http://purl.org/dc/elements/1.1/' "
        "xmp:Rating='1' dc:creator='Ann'><xmp:Rating>2</xmp:Rating></rdf:Description></rdf:RDF>";
    EXPECT_EQ(read_xmp_values(doc).rating, 1);  // the attribute comes first
    EXPECT_EQ(read_xmp_values(doc).iptc.creator, "Ann");
    Record r;
    r.meta.stars = 3;
    r.meta.iptc = IptcData{};
    r.meta.iptc->creator = "Bob";
    const auto updated = update_foreign_xmp(doc, desired(r));
    ASSERT_TRUE(updated);
    // The new rating goes into the attribute, the first of the two, and the duplicate element is
    // removed; otherwise the document would hold both 3 and 2. The creator changes from a plain
    // attribute to the rdf:Seq list form.
    EXPECT_EQ(*updated,
              "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
              "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"3\">"
              "<dc:creator><rdf:Seq><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator></rdf:Description></rdf:RDF>\n");
}

TEST(ForeignXmp, UpdatesReadBackAsWantedAndAreStable) {
    // records[0] keeps its defaults on purpose, so the case with nothing to say runs against both
    // documents too.
    std::vector<Record> records(4);
    records[1].meta.reject = true;
    records[1].meta.tagged = true;
    records[1].crop = CropRect{0.1f, 0.2f, 0.3f, 0.4f};
    records[2].meta.iptc = IptcData{"A", "B", "C & D", "E", {"f", "", "g"}, "H", "I"};
    records[2].adjust = AdjustParams{0.04f, 1, 2, 3, 4, 5, -99, 7, 8, 9, 10, 11, 12};
    records[3].meta.color = ColorLabel{9};
    records[3].adjust.temperature = 0.01f;  // 5500 K reads back as 0
    for (const std::string* doc : {&EXIFTOOL_STYLE, &LIGHTROOM_STYLE}) {
        for (size_t i = 0; i < records.size(); ++i) {
            const XmpRawProperties want = desired(records[i]);
            const auto once = update_foreign_xmp(*doc, want);
            ASSERT_TRUE(once);
            // The expected side is what the wanted properties read as, not the record itself,
            // because writing can round: a temperature of 0.01 is written as 5500 and reads as 0.
            EXPECT_EQ(normalized(read_xmp_values(*once)), normalized(interpret_xmp(want))) << i;
            // A second pass with the same wishes must change nothing, or each save would alter the
            // file again.
            EXPECT_EQ(update_foreign_xmp(*once, want), once) << i;
            // The document must stay foreign after an update, so that a later write also goes
            // property by property and keeps the other program's data.
            EXPECT_EQ(classify_xmp_document(*once), XmpDocumentKind::foreign) << i;
        }
    }
}

TEST(ForeignXmp, APrefixWithAColonDeclaresNothing) {
    // "rd:xa" is no prefix; the rating must go under one that resolves when read back.
    const std::string doc =
        "<rdf:RDF xmlns:rd:xa='http://ns.adobe.com/xap/1.0/'><rdf:Description xap:Rating='5'/></rdf:RDF>";
    Record r;
    r.meta.stars = 2;
    const auto updated = update_foreign_xmp(doc, desired(r));
    ASSERT_TRUE(updated);
    EXPECT_EQ(read_xmp_values(*updated).rating, 2);
    // Compares the optionals, so the second update must succeed as well as give the same text. It
    // has to recognise the prefix added by the first pass instead of declaring another.
    EXPECT_EQ(update_foreign_xmp(*updated, desired(r)), updated);
}

TEST(ForeignXmp, APrefixThatIsNoXmlNameIsNotReused) {
    // The parser reads "xmlns:5ps" but would refuse "5ps:Headline" in the document we write.
    const std::string doc =
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description xmlns:5ps='http://ns.adobe.com/photoshop/1.0/'/></rdf:RDF>";
    Record r;
    r.meta.iptc = IptcData{};
    r.meta.iptc->headline = "Titre";
    const auto updated = update_foreign_xmp(doc, desired(r));
    ASSERT_TRUE(updated);
    // Reading the headline back proves two things at once: the written document still parses, and
    // the property sits under a prefix bound to the photoshop namespace.
    EXPECT_EQ(read_xmp_values(*updated).iptc.headline, "Titre");
}

TEST(ForeignXmp, MalformedDocumentsAreNotUpdated) {
    // The property set is empty, so the refusal can only come from the document: the first is
    // never closed, the second is well-formed but holds no RDF. The result is an empty optional,
    // which a caller can tell apart from an empty text.
    EXPECT_FALSE(update_foreign_xmp("<x:xmpmeta><rdf:RDF><rdf:Description>", XmpRawProperties{}));
    EXPECT_FALSE(update_foreign_xmp("<notxmp/>", XmpRawProperties{}));
}

}  // namespace
}  // namespace tessaron
