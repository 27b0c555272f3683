// The AI description written straight into an existing sidecar.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testkit.h"
#include "xmp/xmp_description.h"
#include "xmp/xmp_document.h"
#include "xmp/xmp_import.h"

#include <pugixml.hpp>

namespace tessaron {
namespace {

namespace fs = std::filesystem;

class DescriptionUpdate : public ::testing::Test {
protected:
    std::string photo() const { return (dir / "IMG_1.CR2").string(); }
    fs::path sidecar() const { return dir / "IMG_1.xmp"; }
    testkit::TempDir dir;
};

// The description lands as the first dc:description item, readable by the XML reader, with the
// Dublin Core namespace declared where it goes, whoever wrote the sidecar.
TEST_F(DescriptionUpdate, ReplacesOrAddsTheDescriptionThroughTheXmlWriter) {
    ImageMeta meta;
    meta.stars = 1;
    const std::string ours = build_xmp_document("IMG_1.CR2", meta, {}, std::nullopt);
    // Written one namespace per block: the block holding xmp:Rating does not declare dc.
    const std::string blocks =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='1'/>"
        "</rdf:RDF></x:xmpmeta>\n";
    const std::string with_one =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='1'/>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
        "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>ancienne</rdf:li></rdf:Alt></dc:description>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>\n";
    const std::string text = "Un chat & <deux> \"chiens\"\nsur\x01 un toit";
    for (const std::string& before : {ours, blocks, with_one}) {
        testkit::write_text(sidecar(), before);
        ASSERT_TRUE(update_xmp_description(photo(), text).ok()) << before;
        const std::string after = testkit::read_text(sidecar());
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(after.c_str())) << after;
        const XmpValues v = read_xmp_values(after);
        EXPECT_EQ(v.iptc.caption, "Un chat & <deux> \"chiens\"\nsur un toit") << after;
        EXPECT_EQ(v.rating, 1) << after;
        EXPECT_NE(after.find("xml:lang=\"fr\""), std::string::npos) << after;
        EXPECT_EQ(after.find("ancienne"), std::string::npos) << after;
        // Every element is in a declared namespace: the prefix dc is bound where it is used.
        const pugi::xml_node li = doc.select_node("//dc:description").node();
        ASSERT_TRUE(li) << after;
        bool declared = false;
        for (pugi::xml_node n = li; n; n = n.parent())
            declared = declared || n.attribute("xmlns:dc");
        EXPECT_TRUE(declared) << after;
    }
}

TEST_F(DescriptionUpdate, NoSidecarWritesNothingAndABrokenOneIsLeftAlone) {
    ASSERT_TRUE(update_xmp_description(photo(), "x").ok());
    EXPECT_FALSE(fs::exists(sidecar()));
    for (const char* broken : {"<other/>", "<x:xmpmeta><rdf:RDF>", "not xml at all"}) {
        testkit::write_text(sidecar(), broken);
        EXPECT_FALSE(update_xmp_description(photo(), "x").ok()) << broken;
        EXPECT_EQ(testkit::read_text(sidecar()), broken);
    }
}

TEST_F(DescriptionUpdate, ReplacesTheFileInsteadOfRewritingIt) {
    const std::string before = build_xmp_document("IMG_1.CR2", ImageMeta{}, {}, std::nullopt);
    testkit::write_text(sidecar(), before);
    // A hard link stands for a reader that still has the old file open: it must keep the old
    // content whole, which an in-place rewrite would not give it.
    fs::create_hard_link(sidecar(), dir / "reader");
    ASSERT_TRUE(update_xmp_description(photo(), "x").ok());
    EXPECT_EQ(testkit::read_text(dir / "reader"), before);
    EXPECT_NE(testkit::read_text(sidecar()).find(">x<"), std::string::npos);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"IMG_1.xmp", "reader"}));
}

TEST_F(DescriptionUpdate, UnreadableSidecarsAreErrors) {
    testkit::write_text(sidecar(), "<a>\xff</rdf:Description>");
    EXPECT_FALSE(update_xmp_description(photo(), "x").ok());
    fs::remove(sidecar());
    fs::create_directory(sidecar());
    EXPECT_FALSE(update_xmp_description(photo(), "x").ok());
}

}  // namespace
}  // namespace tessaron
