// Reading sidecars back when a folder opens, and merging them into the catalog.
#include <gtest/gtest.h>

#include "testkit.h"
#include "xmp/xmp_document.h"
#include "xmp/xmp_import.h"
#include "xmp/xmp_sidecar_writer.h"

#include <unordered_set>

namespace tessaron {
namespace {

// A document in this program's own form with the given attribute lines.
std::string own_doc(const std::string& attributes, const std::string& lists = "") {
    // The attributes land inside the still open rdf:Description start tag, so they must be whole
    // name="value" pairs ending in whitespace. The lists go between its start and end tags as
    // child elements.
    return std::string(XMP_DOCUMENT_HEAD) +
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"a.jpg\"\n" +
           attributes + "    >\n" + lists + "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
}

// Each row is compared as a whole XmpValues, so a property that leaks into another field fails the
// row as surely as a wrong conversion does.
TEST(ReadXmpValues, ConvertsEachPropertyLikeTheImport) {
    struct Case {
        const char* what;
        std::string attributes;
        XmpValues expected;
    };
    // Starts from a default XmpValues and applies the row's change, so a row names just the fields
    // its attributes should move.
    auto with = [](auto set) {
        XmpValues v;
        set(v);
        return v;
    };
    // The temperature rows pin two readings of one property: 50 and 200 are slider values (200
    // clamped to 100), while 2000 and 5700 are kelvin (-100 after clamping, and 10). The switch
    // therefore lies above 200 and no higher than 2000. The crop rows likewise show that edges
    // 0.0005 away from the frame still count as the full frame.
    const Case cases[] = {
        {"kelvin back to the slider, clamped", "crs:Temperature=\"2000\"",
         with([](XmpValues& v) { v.adjust.temperature = -100; })},
        {"small temperatures are slider values", "crs:Temperature=\"50\"",
         with([](XmpValues& v) { v.adjust.temperature = 50; })},
        {"a slider value of 200 is clamped", "crs:Temperature=\"200\"",
         with([](XmpValues& v) { v.adjust.temperature = 100; })},
        {"5700 K is +10", "crs:Temperature=\"5700\"", with([](XmpValues& v) { v.adjust.temperature = 10; })},
        {"other adjustments clamped to their sliders", "crs:Exposure2012=\"+3.50\" crs:Dehaze=\"-250\"",
         with([](XmpValues& v) {
             // Brightness has a narrower range than the other sliders: +3.50 is cut to 1, whereas
             // dehaze is cut at -100.
             v.adjust.brightness = 1;
             v.adjust.dehaze = -100;
         })},
        {"unparsable adjustments are 0", "crs:Contrast2012=\"high\" crs:Tint=\"nan\"", XmpValues{}},
        {"rating truncated toward zero", "xmp:Rating=\"3.9\"", with([](XmpValues& v) { v.rating = 3; })},
        {"rating -1.5 is a reject", "xmp:Rating=\"-1.5\"", with([](XmpValues& v) { v.rating = -1; })},
        {"rating saturates", "xmp:Rating=\"1e9\"", with([](XmpValues& v) { v.rating = 127; })},
        {"unparsable rating is none", "xmp:Rating=\"five\"", XmpValues{}},
        {"label names are exact", "xmp:Label=\"green\"", XmpValues{}},
        {"a label name sets the colour", "xmp:Label=\"Purple\"", with([](XmpValues& v) { v.color = ColorLabel::Purple; })},
        {"tagged in any case", "photomechanic:Tagged=\"TRUE\"", with([](XmpValues& v) { v.tagged = true; })},
        {"tagged only when true", "photomechanic:Tagged=\"yes\"", XmpValues{}},
        {"texts are unescaped", "photoshop:City=\"A &amp; &quot;B&quot;\" photoshop:Country=\" &lt;C&gt; \"",
         with([](XmpValues& v) {
             // Entities are decoded once, so &amp; gives a bare ampersand. The country in the same
             // row also loses the blanks around it.
             v.iptc.city = "A & \"B\"";
             v.iptc.country = "<C>";
         })},
        {"a crop is clamped to 0..1",
         "crs:CropLeft=\"-0.5\" crs:CropTop=\"0.25\" crs:CropRight=\"0.75\" crs:CropBottom=\"1.5\"",
         with([](XmpValues& v) { v.crop = CropRect{0, 0.25f, 0.75f, 1}; })},
        {"a crop needs all four values", "crs:CropLeft=\"0.1\" crs:CropTop=\"0.1\" crs:CropRight=\"0.9\"",
         XmpValues{}},
        {"an inverted crop is none",
         "crs:CropLeft=\"0.6\" crs:CropTop=\"0.1\" crs:CropRight=\"0.4\" crs:CropBottom=\"0.9\"", XmpValues{}},
        {"the full frame is no crop",
         "crs:CropLeft=\"0.0005\" crs:CropTop=\"0\" crs:CropRight=\"1\" crs:CropBottom=\"0.9995\"", XmpValues{}},
    };
    // The row's text is printed on failure, and EXPECT lets the remaining rows run.
    for (const Case& c : cases) EXPECT_EQ(read_xmp_values(own_doc("    " + c.attributes + "\n")), c.expected) << c.what;
}

TEST(ReadXmpValues, ListsGiveFirstItemsAndEveryKeyword) {
    // The empty first creator and the blank keyword are there to be skipped: creator must come
    // from the first item that has text, Ann rather than "" or Bob, and the keyword list must
    // close up to two items.
    const std::string doc = own_doc("    xmp:Rating=\"0\"\n",
                                    "   <dc:creator><rdf:Seq><rdf:li></rdf:li><rdf:li>Ann</rdf:li>"
                                    "<rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>\n"
                                    "   <dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">© A&amp;B</rdf:li>"
                                    "</rdf:Alt></dc:rights>\n"
                                    "   <dc:subject><rdf:Bag><rdf:li>x</rdf:li><rdf:li> </rdf:li>"
                                    "<rdf:li>&lt;y&gt;</rdf:li></rdf:Bag></dc:subject>\n");
    const XmpValues v = read_xmp_values(doc);
    EXPECT_EQ(v.iptc.creator, "Ann");
    EXPECT_EQ(v.iptc.copyright, "© A&B");
    // The document has no dc:description, and a missing list reads as an empty text.
    EXPECT_EQ(v.iptc.caption, "");
    EXPECT_EQ(v.iptc.keywords, (std::vector<std::string>{"x", "<y>"}));
}

TEST(XmpSidecarPath, ReplacesTheExtensionOfTheFileName) {
    struct Case {
        const char* photo;
        const char* sidecar;
    };
    // Only the last dot of the file name counts. The dot in the folder shoot.d is ignored, a
    // leading dot as in .jpg does not start an extension, and a trailing dot is replaced together
    // with its empty extension.
    const Case cases[] = {
        {"/shoot/IMG_0042.CR2", "/shoot/IMG_0042.xmp"}, {"/shoot/IMG_0042.JPG", "/shoot/IMG_0042.xmp"},
        {"/shoot/a.tar.jpg", "/shoot/a.tar.xmp"},       {"/shoot.d/IMG", "/shoot.d/IMG.xmp"},
        {"/shoot/.jpg", "/shoot/.jpg.xmp"},             {"/shoot/end.", "/shoot/end.xmp"},
    };
    for (const Case& c : cases) EXPECT_EQ(xmp_sidecar_path(c.photo), c.sidecar) << c.photo;
}

// The maps play the catalog: a test fills them with what is already known, calls import, and
// checks the same maps afterwards. GoogleTest builds a new fixture for each test, so neither files
// nor entries carry over.
class ImportFolder : public ::testing::Test {
protected:
    // Builds the path that is also the map key. No photo is created on disk; these tests write
    // sidecars alone.
    std::string photo(const std::string& name) const { return (dir / name).string(); }
    void sidecar(const std::string& name, const std::string& text) const { testkit::write_text(dir / name, text); }
    void import(const std::vector<std::string>& names) {
        std::vector<std::string> photos;
        for (const auto& n : names) photos.push_back(photo(n));
        // The import merges into the three maps in place, which is why entries set before the call
        // matter.
        import_xmp_sidecars(photos, metas, adjusts, crops);
    }

    testkit::TempDir dir;
    MetaMap metas;
    AdjustMap adjusts;
    CropMap crops;
};

TEST_F(ImportFolder, RejectedPhotoComesBackRejectedWithoutStars) {
    ImageMeta rejected;
    // Stars and reject share the one xmp:Rating, where a negative value means reject, so the three
    // stars cannot survive the trip and 0 is expected back.
    rejected.stars = 3;
    rejected.reject = true;
    sidecar("a.xmp", build_xmp_document("a.jpg", rejected, {}, std::nullopt));
    import({"a.jpg"});
    // Checked before any indexing, because metas[...] would itself create a default entry and hide
    // a missing one.
    ASSERT_TRUE(metas.count(photo("a.jpg")));
    EXPECT_TRUE(metas[photo("a.jpg")].reject);
    EXPECT_EQ(metas[photo("a.jpg")].stars, 0);
}

TEST_F(ImportFolder, FolderSidecarWinsForCullingAndIptcXmpWinsForDevelop) {
    // The same document goes to three photos that differ in what the catalog already holds: a has
    // stars and a creator, b has a label and an empty IPTC block, c has no entry.
    ImageMeta in_xmp;
    in_xmp.stars = 1;
    in_xmp.color = ColorLabel::Red;
    in_xmp.reject = true;
    in_xmp.tagged = true;
    in_xmp.iptc = IptcData{};
    in_xmp.iptc->city = "Lyon";
    const AdjustParams adjust{0.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    const CropRect crop{0.1f, 0.2f, 0.8f, 0.9f};
    const std::string doc = build_xmp_document("a.jpg", in_xmp, adjust, crop);
    for (const char* n : {"a.xmp", "b.xmp", "c.xmp"}) sidecar(n, doc);

    // Three stars are enough to make the culling data of a count as decided, and one creator does
    // the same for its IPTC block.
    ImageMeta three_stars;
    three_stars.stars = 3;
    three_stars.iptc = IptcData{};
    three_stars.iptc->creator = "Ann";
    metas[photo("a.jpg")] = three_stars;
    ImageMeta label_only;
    label_only.color = ColorLabel::Blue;
    label_only.iptc = IptcData{};  // present but empty: nothing to lose
    metas[photo("b.jpg")] = label_only;
    // Each field differs from the sidecar's value, so any adjustment that was not overwritten
    // shows up in the comparison below.
    adjusts[photo("a.jpg")] = AdjustParams{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    import({"a.jpg", "b.jpg", "c.jpg"});

    const ImageMeta& a = metas[photo("a.jpg")];
    EXPECT_EQ(a.stars, 3);
    EXPECT_FALSE(a.reject);
    // Culling data is taken or left as one block: the missing label of a is not filled with the
    // sidecar's Red.
    EXPECT_FALSE(a.color);
    EXPECT_TRUE(a.tagged);  // the tag mark is added whatever the culling data
    EXPECT_EQ(a.iptc->creator, "Ann");
    // IPTC is not merged field by field either, so Lyon stays out although a has no city of its
    // own.
    EXPECT_EQ(a.iptc->city, "");
    const ImageMeta& b = metas[photo("b.jpg")];
    EXPECT_EQ(b.color, ColorLabel::Blue);
    EXPECT_FALSE(b.reject);
    EXPECT_EQ(b.iptc->city, "Lyon");
    const ImageMeta& c = metas[photo("c.jpg")];  // created from the sidecar alone
    EXPECT_TRUE(c.reject);
    // The sidecar was built with one star, but the reject took the place of the rating.
    EXPECT_EQ(c.stars, 0);
    EXPECT_EQ(c.color, ColorLabel::Red);
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) {
        // Develop settings go the other way from culling: the sidecar replaces the ones already
        // held for a.
        EXPECT_EQ(adjusts[photo(n)], adjust) << n;
        EXPECT_EQ(crops[photo(n)], crop) << n;
    }
}

TEST_F(ImportFolder, TaggedNeverClearsAndZeroAdjustmentsLeaveTheEntry) {
    ImageMeta tagged;
    tagged.tagged = true;
    metas[photo("a.jpg")] = tagged;
    adjusts[photo("a.jpg")] = AdjustParams{0.5f};
    // A sidecar with no marks, no adjustments and no crop. It must be treated as having nothing to
    // say, not as an order to reset the entry.
    sidecar("a.xmp", build_xmp_document("a.jpg", ImageMeta{}, {}, std::nullopt));
    import({"a.jpg"});
    EXPECT_TRUE(metas[photo("a.jpg")].tagged);
    EXPECT_EQ(adjusts[photo("a.jpg")].brightness, 0.5f);
    // A sidecar without a crop must not leave a default crop entry behind.
    EXPECT_FALSE(crops.count(photo("a.jpg")));
}

TEST_F(ImportFolder, TwinsBothReceiveTheSharedSidecar) {
    ImageMeta five;
    five.stars = 5;
    // The document names the CR2, yet the match is made by sidecar path: both photos map to
    // IMG_1.xmp.
    sidecar("IMG_1.xmp", build_xmp_document("IMG_1.CR2", five, {}, std::nullopt));
    import({"IMG_1.CR2", "IMG_1.JPG"});
    EXPECT_EQ(metas[photo("IMG_1.CR2")].stars, 5);
    EXPECT_EQ(metas[photo("IMG_1.JPG")].stars, 5);
}

TEST_F(ImportFolder, MissingAndUnreadableSidecarsAreSkipped) {
    // The bytes 0xFF and 0xFE do not occur in valid UTF-8. The readable rating in front of them
    // would appear in metas if the file were used in part.
    sidecar("bad.xmp", std::string("xmp:Rating=\"4\" \xff\xfe"));
    // A directory stands where the sidecar of dir.jpg would be, so the path exists but cannot be
    // read as a file.
    std::filesystem::create_directory(dir / "dir.xmp");
    import({"none.jpg", "bad.jpg", "dir.jpg"});
    // Skipped means no entry at all, not an entry with default values.
    EXPECT_TRUE(metas.empty());
    EXPECT_TRUE(adjusts.empty());
}

TEST_F(ImportFolder, WhatIsWrittenReadsBackTheSame) {
    ImageMeta meta;
    meta.stars = 4;
    meta.color = ColorLabel::Yellow;
    meta.tagged = true;
    meta.iptc = IptcData{"Émile & Zola", "© <2024> \"A\"", "Titre & <sous-titre>", "Légende \"longue\" & <b>",
                         {"été", "a&b", "<c>", "\"d\""}, "Saint-Étienne & co", "Côte d'Ivoire"};
    // These adjustments and the crop below are exactly representable as binary floats, which suits
    // the exact comparison at the end.
    const AdjustParams adjust{-0.75f, -40, 25, 10, -10, 30, -12.5f, 3, 4, 5, 6, 7, 8};
    const CropRect crop{0.125f, 0.25f, 0.875f, 0.5f};
    sidecar("a.xmp", build_xmp_document("a.jpg", meta, adjust, crop));
    import({"a.jpg"});
    EXPECT_EQ(metas[photo("a.jpg")], meta);
    EXPECT_EQ(adjusts[photo("a.jpg")], adjust);
    EXPECT_EQ(crops[photo("a.jpg")], crop);
}

}  // namespace
}  // namespace tessaron

namespace tessaron {
namespace {

// Twins share one sidecar, written from the last twin with something to say. Every decision made
// on either twin must come back exactly as made after a restart: save (folder sidecar and XMP),
// then load and import as a folder opening does.
TEST(TwinsAcrossARestart, EachTwinGetsBackWhatWasDecidedOnIt) {
    // Default marks mean that nothing was decided on that photo.
    struct Marks {
        uint8_t stars = 0;
        bool reject = false;
        bool tagged = false;
    };
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<Marks> marks;  // one per name
    } cases[] = {
        {"reject only the CR2", {"IMG_1.CR2", "IMG_1.CR3"}, {{0, true, false}, {}}},
        {"reject only the CR3", {"IMG_1.CR2", "IMG_1.CR3"}, {{}, {0, true, false}}},
        {"tag only the JPEG's RAW", {"IMG_1.CR2", "IMG_1.JPG"}, {{0, false, true}, {}}},
        {"different stars", {"IMG_1.CR2", "IMG_1.JPG"}, {{5, false, false}, {2, false, false}}},
        {"same decisions", {"IMG_1.CR2", "IMG_1.JPG"}, {{3, false, false}, {3, false, false}}},
    };
    for (const Case& c : cases) {
        testkit::TempDir dir;
        std::vector<std::string> photos;
        MetaMap metas;
        for (size_t i = 0; i < c.names.size(); ++i) {
            photos.push_back((dir / c.names[i]).string());
            const Marks& m = c.marks[i];
            // An undecided twin gets no entry, which differs from an entry full of defaults.
            if (m.stars || m.reject || m.tagged) {
                ImageMeta& meta = metas[photos.back()];
                meta.stars = m.stars;
                meta.reject = m.reject;
                meta.tagged = m.tagged;
            }
        }
        XmpSidecarWriter writer;
        writer.write_all(photos, metas, {}, {});
        // One XMP cannot give back 5 stars to the CR2 and 2 to the JPG, so the difference has to
        // travel in the folder sidecar. This list limits which records are written there.
        const auto keep_list = twin_records_to_keep(photos, metas, {}, {});
        const std::unordered_set<std::string> keep(keep_list.begin(), keep_list.end());
        ASSERT_TRUE(write_sidecar(dir.path(), SidecarContent{&metas, nullptr, &keep}).ok()) << c.what;

        // The folder sidecar is loaded first, because the import lets culling data already in the
        // map win over the XMP. The other order would not test that precedence.
        LoadedSidecar loaded = load_sidecar(dir.path());
        AdjustMap adjusts;
        CropMap crops;
        import_xmp_sidecars(photos, loaded.entries, adjusts, crops);
        for (size_t i = 0; i < photos.size(); ++i) {
            // Looked up with find so that a photo without an entry compares as unmarked, the same
            // as default marks.
            const auto it = loaded.entries.find(photos[i]);
            const ImageMeta got = it == loaded.entries.end() ? ImageMeta{} : it->second;
            EXPECT_EQ(got.stars, c.marks[i].stars) << c.what << " " << c.names[i];
            EXPECT_EQ(got.reject, c.marks[i].reject) << c.what << " " << c.names[i];
            EXPECT_EQ(got.tagged, c.marks[i].tagged) << c.what << " " << c.names[i];
        }
    }
}

}  // namespace
}  // namespace tessaron
