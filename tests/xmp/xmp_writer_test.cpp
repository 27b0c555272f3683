// The XMP part of the save pass: twins, other software's sidecars, and touching only what changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <random>

#include "testkit.h"
#include "xmp/xmp_document.h"
#include "xmp/xmp_dom.h"
#include "xmp/xmp_import.h"
#include "xmp/xmp_sidecar_writer.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

ImageMeta stars(uint8_t n) {
    ImageMeta m;
    m.stars = n;
    return m;
}

class SavePass : public ::testing::Test {
protected:
    std::string photo(const std::string& name) const { return (dir / name).string(); }
    void set_photos(const std::vector<std::string>& names) {
        photos.clear();
        for (const auto& n : names) photos.push_back(photo(n));
    }
    XmpSidecarWriter::PassReport pass() { return writer.write_all(photos, metas, adjusts, crops); }
    XmpSidecarWriter::PassReport merging_pass() { return writer.merge_and_write_all(photos, metas, adjusts, crops); }
    bool exists(const std::string& name) const { return fs::exists(dir / name); }
    std::string text(const std::string& name) const { return testkit::read_text(dir / name); }
    ino_t inode(const std::string& name) const {
        struct stat st {};
        return ::stat((dir / name).c_str(), &st) == 0 ? st.st_ino : 0;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testkit::TempDir dir;
    std::vector<std::string> photos;
    MetaMap metas;
    AdjustMap adjusts;
    CropMap crops;
    XmpSidecarWriter writer;
};

TEST_F(SavePass, WritesTheTemplateAndDeletesWhenNothingIsLeftToSay) {
    set_photos({"a.jpg"});
    metas[photo("a.jpg")] = stars(2);
    pass();
    EXPECT_EQ(text("a.xmp"), build_xmp_document("a.jpg", stars(2), {}, std::nullopt));

    metas[photo("a.jpg")] = stars(0);
    adjusts[photo("a.jpg")] = AdjustParams{};
    crops[photo("a.jpg")] = CropRect{0, 0, 1, 1};
    const auto report = pass();
    EXPECT_EQ(report.deleted, 1u);
    EXPECT_FALSE(exists("a.xmp"));
    EXPECT_EQ(files(), std::vector<std::string>{});  // and no temporary file either
}

TEST_F(SavePass, TwinsShareTheSidecarOfTheLastTwinWithSomethingToSay) {
    set_photos({"IMG_1.CR2", "IMG_1.JPG"});
    struct Case {
        const char* what;
        std::optional<uint8_t> raw_stars, jpeg_stars;  // none: no record at all
        std::optional<std::string> decider;            // none: no sidecar
    };
    const Case cases[] = {
        {"the RAW file's stars survive a JPEG with nothing to say", 5, std::nullopt, "IMG_1.CR2"},
        {"an empty JPEG record changes nothing", 5, 0, "IMG_1.CR2"},
        {"both have something: the later one decides", 5, 2, "IMG_1.JPG"},
        {"only the JPEG", std::nullopt, 3, "IMG_1.JPG"},
        {"neither: the sidecar goes", 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        metas.clear();
        if (c.raw_stars) metas[photo("IMG_1.CR2")] = stars(*c.raw_stars);
        if (c.jpeg_stars) metas[photo("IMG_1.JPG")] = stars(*c.jpeg_stars);
        pass();
        if (!c.decider) {
            EXPECT_FALSE(exists("IMG_1.xmp")) << c.what;
            continue;
        }
        ASSERT_TRUE(exists("IMG_1.xmp")) << c.what;
        EXPECT_EQ(text("IMG_1.xmp"), build_xmp_document(*c.decider, metas[photo(*c.decider)], {}, std::nullopt))
            << c.what;
    }
}

TEST_F(SavePass, ForeignSidecarsAreUpdatedNeverDeleted) {
    const std::string foreign =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Other 1.0\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
        "xmlns:other=\"http://example.com/other/\" xmp:Label=\"Blue\" other:Keep=\"yes\">\n"
        "   <xmp:Rating>4</xmp:Rating>\n"
        "  </rdf:Description>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n";
    testkit::write_text(dir / "a.xmp", foreign);
    set_photos({"a.jpg"});
    import_xmp_sidecars(photos, metas, adjusts, crops, &writer);
    EXPECT_EQ(metas[photo("a.jpg")].stars, 4);
    EXPECT_EQ(metas[photo("a.jpg")].color, ColorLabel::Blue);

    // Another photo's edit: this one still says what its sidecar says, which stays as it is.
    auto report = pass();
    EXPECT_EQ(report.unchanged, 1u);
    EXPECT_EQ(text("a.xmp"), foreign);

    metas[photo("a.jpg")].stars = 1;
    pass();
    EXPECT_EQ(text("a.xmp"),
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Other 1.0\">\n"
              " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
              "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
              "xmlns:other=\"http://example.com/other/\" xmp:Label=\"Blue\" other:Keep=\"yes\">\n"
              "   <xmp:Rating>1</xmp:Rating>\n"
              "  </rdf:Description>\n"
              " </rdf:RDF>\n"
              "</x:xmpmeta>\n");

    metas[photo("a.jpg")] = ImageMeta{};  // label cleared, no stars: nothing to say
    report = pass();
    EXPECT_EQ(report.deleted, 0u);
    ASSERT_TRUE(exists("a.xmp"));
    const std::string left = text("a.xmp");
    EXPECT_NE(left.find("other:Keep=\"yes\""), std::string::npos);
    EXPECT_NE(left.find("x:xmptk=\"Other 1.0\""), std::string::npos);
    EXPECT_EQ(left.find("Rating"), std::string::npos);
    EXPECT_EQ(left.find("Label"), std::string::npos);
}

TEST_F(SavePass, SidecarsOfOtherSoftwareThatDoNotParseAreLeftAlone) {
    const std::string broken = "<x:xmpmeta x:xmptk=\"Other\"><rdf:RDF><rdf:Description xmp:Rating=\"2\">";
    testkit::write_text(dir / "a.xmp", broken);
    set_photos({"a.jpg"});
    for (uint8_t n : {0, 5}) {
        metas[photo("a.jpg")] = stars(n);
        const auto report = pass();
        EXPECT_EQ(report.left_alone, 1u);
        EXPECT_EQ(text("a.xmp"), broken);
    }
}

TEST_F(SavePass, OneEditRewritesOneFile) {
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) names.push_back("IMG_" + std::to_string(1000 + i) + ".JPG");
    set_photos(names);
    for (size_t i = 0; i < photos.size(); ++i) metas[photos[i]] = stars(static_cast<uint8_t>(1 + i % 5));
    EXPECT_EQ(pass().written, 50u);

    std::vector<ino_t> before;
    for (int i = 0; i < 50; ++i) before.push_back(inode("IMG_" + std::to_string(1000 + i) + ".xmp"));
    metas[photos[17]].color = ColorLabel::Yellow;
    const auto report = pass();
    EXPECT_EQ(report.written, 1u);
    EXPECT_EQ(report.unchanged, 49u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(inode("IMG_" + std::to_string(1000 + i) + ".xmp") != before[i], i == 17) << i;
    EXPECT_EQ(text("IMG_1017.xmp"), build_xmp_document("IMG_1017.JPG", metas[photos[17]], {}, std::nullopt));

    // Changes that do not reach the document (an AI comment) rewrite nothing.
    metas[photos[3]].ai_rating_comment = "net";
    EXPECT_EQ(pass().written, 0u);
}

TEST_F(SavePass, RepairsASidecarChangedOrDeletedBehindItsBack) {
    set_photos({"a.jpg", "b.jpg"});
    for (const auto& p : photos) testkit::write_text(p, "photo");
    metas[photo("a.jpg")] = stars(3);
    metas[photo("b.jpg")] = stars(4);
    pass();
    const std::string want_a = build_xmp_document("a.jpg", stars(3), {}, std::nullopt);
    // Replaced by an older copy, with an older modification time: still noticed.
    const std::string other = build_xmp_document("a.jpg", stars(1), {}, std::nullopt);
    testkit::write_text(dir / "old.xmp", other);
    fs::last_write_time(dir / "old.xmp", fs::last_write_time(dir / "a.xmp") - std::chrono::hours(48));
    fs::rename(dir / "old.xmp", dir / "a.xmp");
    auto report = pass();
    EXPECT_EQ(report.written, 1u);
    EXPECT_EQ(text("a.xmp"), want_a);
    // Deleted between two passes.
    fs::remove(dir / "a.xmp");
    report = pass();
    EXPECT_EQ(report.written, 1u);
    EXPECT_EQ(report.unchanged, 1u);
    EXPECT_EQ(text("a.xmp"), want_a);

    ASSERT_TRUE(writer.update_description(photo("b.jpg"), "Un chat").ok());
    EXPECT_NE(text("b.xmp").find("xml:lang=\"fr\">Un chat<"), std::string::npos);
    pass();  // the catalog did not change, but the file did
    EXPECT_EQ(text("b.xmp"), build_xmp_document("b.jpg", stars(4), {}, std::nullopt));

    // The photo and its sidecar taken away together (a move the list has not caught up with):
    // the sidecar is not written again beside no photo, pass after pass.
    fs::remove(dir / "a.jpg");
    fs::remove(dir / "a.xmp");
    for (int i = 0; i < 2; ++i) {
        report = pass();
        EXPECT_EQ(report.written, 0u);
        EXPECT_FALSE(exists("a.xmp"));
    }
    // The photo back: its sidecar follows.
    testkit::write_text(photo("a.jpg"), "photo");
    report = pass();
    EXPECT_EQ(report.written, 1u);
    EXPECT_EQ(text("a.xmp"), want_a);
    // Gone again, with a new decision meanwhile: still nothing beside no photo.
    fs::remove(dir / "a.jpg");
    fs::remove(dir / "a.xmp");
    metas[photo("a.jpg")] = stars(5);
    report = pass();
    EXPECT_EQ(report.written, 0u);
    EXPECT_FALSE(exists("a.xmp"));
}

TEST_F(SavePass, ImportTellsTheWriterWhichSidecarsAreAlreadyRight) {
    set_photos({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    testkit::write_text(dir / "a.xmp", build_xmp_document("a.jpg", stars(2), {}, std::nullopt));
    // b's folder record wins over its sidecar: its sidecar must be rewritten.
    testkit::write_text(dir / "b.xmp", build_xmp_document("b.jpg", stars(2), {}, std::nullopt));
    metas[photo("b.jpg")] = stars(5);
    // c's sidecar is in an older layout of this program: same values, other bytes.
    testkit::write_text(dir / "c.xmp", build_xmp_document("c.jpg", stars(1), {}, std::nullopt) + "\n");
    // d has no sidecar and nothing to say.
    import_xmp_sidecars(photos, metas, adjusts, crops, &writer);
    const ino_t a = inode("a.xmp");
    const auto report = pass();
    EXPECT_EQ(report.unchanged, 2u);  // a and d known from the import; b and c are not
    EXPECT_EQ(report.written, 2u);
    EXPECT_EQ(inode("a.xmp"), a);
    EXPECT_EQ(text("b.xmp"), build_xmp_document("b.jpg", stars(5), {}, std::nullopt));
    EXPECT_EQ(text("c.xmp"), build_xmp_document("c.jpg", stars(1), {}, std::nullopt));
    EXPECT_FALSE(exists("d.xmp"));
}

TEST_F(SavePass, AFailingSidecarDoesNotStopThePass) {
    set_photos({"a.jpg", "b.jpg", "c.jpg"});
    for (const auto& p : photos) metas[p] = stars(1);
    fs::create_directory(dir / "b.xmp");
    auto report = pass();
    EXPECT_EQ(report.written, 2u);
    EXPECT_EQ(report.failed, 1u);
    EXPECT_TRUE(exists("c.xmp"));
    fs::remove(dir / "b.xmp");
    report = pass();  // retried without a new edit
    EXPECT_EQ(report.written, 1u);
    EXPECT_EQ(text("b.xmp"), build_xmp_document("b.jpg", stars(1), {}, std::nullopt));
}

// After any sequence of edits and passes, the folder holds exactly what a pass that remembers
// nothing would write: for each sidecar, the document of the last twin with something to say.
TEST_F(SavePass, SkippingNeverLeavesAnOutdatedSidecar) {
    const std::vector<std::string> names = {"A.CR2", "A.JPG", "A.JPG.jpg", "B.jpg", "C.NEF", "C.jpg",
                                            "D.jpeg", "E.dng", "F.JPG", "G.arw"};
    set_photos(names);
    std::mt19937 rng(42);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 200; ++round) {
        for (int edits = pick(3); edits >= 0; --edits) {
            const std::string& p = photos[static_cast<size_t>(pick(static_cast<int>(photos.size())))];
            switch (pick(6)) {
                case 0: metas[p].stars = static_cast<uint8_t>(pick(6)); break;
                case 1: metas[p].color = pick(2) ? std::optional<ColorLabel>(static_cast<ColorLabel>(1 + pick(5))) : std::nullopt; break;
                case 2: metas[p].reject = !metas[p].reject; break;
                case 3: adjusts[p].contrast = static_cast<float>(pick(3) - 1) * 10; break;
                case 4: if (pick(2)) crops[p] = CropRect{0.1f * static_cast<float>(pick(3)), 0, 1, 1}; else crops.erase(p); break;
                default: metas.erase(p); break;
            }
        }
        pass();
        std::unordered_map<std::string, std::optional<std::string>> expected;
        for (const auto& p : photos) {
            const ImageMeta* m = metas.count(p) ? &metas[p] : nullptr;
            const AdjustParams* a = adjusts.count(p) ? &adjusts[p] : nullptr;
            const CropRect* c = crops.count(p) ? &crops[p] : nullptr;
            auto& slot = expected[xmp_sidecar_path(p)];
            if (xmp_has_content(m, a, c))
                slot = build_xmp_document(fs::path(p).filename().string(), m ? *m : ImageMeta{},
                                          a ? *a : AdjustParams{}, c ? std::optional<CropRect>(*c) : std::nullopt);
        }
        for (const auto& [sidecar, doc] : expected) {
            ASSERT_EQ(fs::exists(sidecar), doc.has_value()) << "round " << round << " " << sidecar;
            if (doc) {
                ASSERT_EQ(testkit::read_text(sidecar), *doc) << "round " << round << " " << sidecar;
            }
        }
    }
}

// Another editor's document, as it would write it.
std::string other_editor_xmp(const char* rating, const char* label, const char* exposure) {
    return std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Other 1.0\">\n"
                       " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                       "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
                       "xmlns:other=\"http://example.com/other/\" other:Keep=\"yes\" xmp:Rating=\"") +
           rating + "\" xmp:Label=\"" + label + "\" crs:Exposure2012=\"" + exposure +
           "\"/>\n"
           " </rdf:RDF>\n"
           "</x:xmpmeta>\n";
}

// A sidecar another program rewrote between two passes: its values are taken wherever the
// catalog did not change since this writer last read or wrote the file; its other properties
// stay.
TEST_F(SavePass, ASidecarChangedOnDiskGivesItsValuesWhereTheCatalogDidNotChange) {
    struct Case {
        const char* what;
        std::optional<uint8_t> stars_here;   // changed here meanwhile
        std::optional<float> exposure_here;  // changed here meanwhile
        uint8_t want_stars;
    } cases[] = {
        {"changed there only", std::nullopt, std::nullopt, 4},
        {"stars changed on both sides: ours", 5, std::nullopt, 5},
        {"exposure changed on both sides: ours", std::nullopt, -0.5f, 4},
    };
    const std::string theirs = other_editor_xmp("4", "Green", "+1.20");
    const float their_exposure = read_xmp_values(theirs).adjust.brightness;
    for (const Case& c : cases) {
        fs::remove(dir / "a.xmp");
        writer = XmpSidecarWriter{};
        metas.clear();
        adjusts.clear();
        set_photos({"a.jpg"});
        metas[photo("a.jpg")] = stars(2);
        adjusts[photo("a.jpg")].brightness = 0.3f;
        merging_pass();
        ASSERT_TRUE(exists("a.xmp")) << c.what;

        testkit::write_text(dir / "a.xmp", theirs);
        if (c.stars_here) metas[photo("a.jpg")].stars = *c.stars_here;
        if (c.exposure_here) adjusts[photo("a.jpg")].brightness = *c.exposure_here;
        const auto report = merging_pass();
        EXPECT_EQ(report.taken_from_disk, std::vector<std::string>{photo("a.jpg")}) << c.what;
        EXPECT_EQ(metas[photo("a.jpg")].stars, c.want_stars) << c.what;
        EXPECT_EQ(metas[photo("a.jpg")].color, ColorLabel::Green) << c.what;
        EXPECT_FLOAT_EQ(adjusts[photo("a.jpg")].brightness, c.exposure_here.value_or(their_exposure)) << c.what;
        // The file says the merged values, and keeps what this program does not own.
        const std::string now = text("a.xmp");
        EXPECT_NE(now.find("other:Keep=\"yes\""), std::string::npos) << c.what;
        const XmpValues on_disk = read_xmp_values(now);
        EXPECT_EQ(on_disk.rating, c.want_stars) << c.what;
        EXPECT_EQ(on_disk.color, ColorLabel::Green) << c.what;
        // Nothing more to take at the next pass.
        EXPECT_TRUE(merging_pass().taken_from_disk.empty()) << c.what;
    }
}

// Sidecars that appeared after the folder was read, written by another editor or by another
// window in this program's layout, are taken in, never deleted nor stripped.
TEST_F(SavePass, SidecarsWrittenElsewhereAfterTheOpeningAreKept) {
    set_photos({"Nikon_D70.jpg", "Pentax_K10D.jpg", "third.jpg"});
    import_xmp_sidecars(photos, metas, adjusts, crops, &writer);
    testkit::write_text(dir / "Nikon_D70.xmp", other_editor_xmp("4", "Green", "+0.80"));
    testkit::write_text(dir / "Pentax_K10D.xmp", build_xmp_document("Pentax_K10D.jpg", stars(3), {}, std::nullopt));
    metas[photo("third.jpg")] = stars(2);
    const auto report = merging_pass();
    EXPECT_EQ(report.deleted, 0u);
    EXPECT_EQ(metas[photo("Nikon_D70.jpg")].stars, 4);
    EXPECT_EQ(metas[photo("Pentax_K10D.jpg")].stars, 3);
    EXPECT_EQ(read_xmp_values(text("Nikon_D70.xmp")).rating, 4);
    EXPECT_NE(text("Nikon_D70.xmp").find("Exposure2012=\"+0.80\""), std::string::npos);
    EXPECT_EQ(read_xmp_values(text("Pentax_K10D.xmp")).rating, 3);

    // A sidecar this writer did not create is emptied of the values when the photo has nothing
    // more to say, never deleted.
    metas[photo("Pentax_K10D.jpg")] = ImageMeta{};
    merging_pass();
    ASSERT_TRUE(exists("Pentax_K10D.xmp"));
    EXPECT_EQ(read_xmp_values(text("Pentax_K10D.xmp")).rating.value_or(0), 0);
}

// A sidecar that is a symbolic link is never written through, replaced nor deleted.
TEST_F(SavePass, LinkedSidecarsAreLeftAlone) {
    testkit::TempDir outside;
    testkit::write_text(outside / "victim.txt", "keep");
    fs::create_directory(dir / "sub");
    testkit::write_text(dir / "sub" / "real.xmp", build_xmp_document("in.jpg", stars(1), {}, std::nullopt));
    fs::create_symlink(outside / "victim.txt", dir / "out.xmp");
    fs::create_symlink(outside / "made.txt", dir / "dangling.xmp");
    fs::create_symlink("sub/real.xmp", dir / "in.xmp");
    fs::create_symlink("sub", dir / "folder.xmp");
    set_photos({"out.jpg", "dangling.jpg", "in.jpg", "folder.jpg"});
    import_xmp_sidecars(photos, metas, adjusts, crops, &writer);
    EXPECT_EQ(metas[photo("in.jpg")].stars, 1);  // read: it leads inside the folder
    for (const auto& p : photos) metas[p] = stars(5);
    for (int round = 0; round < 2; ++round) {
        const auto report = merging_pass();
        EXPECT_EQ(report.written, 0u);
        EXPECT_EQ(report.failed, 0u);
        size_t links = 0;
        for (const auto& problem : report.problems) links += problem.link;
        EXPECT_EQ(links, 4u);
    }
    for (const auto& p : photos) metas[p] = ImageMeta{};
    merging_pass();
    for (const char* name : {"out.xmp", "dangling.xmp", "in.xmp", "folder.xmp"}) EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    EXPECT_EQ(testkit::read_text(outside / "victim.txt"), "keep");
    EXPECT_FALSE(fs::exists(outside / "made.txt"));
    EXPECT_EQ(read_xmp_values(text("sub/real.xmp")).rating, 1);
}

}  // namespace
}  // namespace tessaron
