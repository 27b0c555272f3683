// The AI description written straight into an existing sidecar.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testkit.h"
#include "xmp/xmp_description.h"
#include "xmp/xmp_document.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

class DescriptionUpdate : public ::testing::Test {
protected:
    std::string photo() const { return (dir / "IMG_1.CR2").string(); }
    fs::path sidecar() const { return dir / "IMG_1.xmp"; }
    testkit::TempDir dir;
};

TEST_F(DescriptionUpdate, ReplacesOrInsertsTheDescription) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const std::string line =
        "<dc:description><rdf:Alt><rdf:li xml:lang=\"fr\">Un chat &amp; &lt;deux&gt; \"chiens\"</rdf:li>"
        "</rdf:Alt></dc:description>";
    const Case cases[] = {
        {"replaces the first description",
         "<a>\n<dc:description>\n <rdf:Alt><rdf:li>old</rdf:li></rdf:Alt>\n</dc:description>\n"
         "<dc:description>second</dc:description>\n</a>\n",
         "<a>\n" + line + "\n<dc:description>second</dc:description>\n</a>\n"},
        {"inserts before the end of the description", "   >\n  </rdf:Description>\n </rdf:RDF>\n",
         "   >\n  \n   " + line + "\n   </rdf:Description>\n </rdf:RDF>\n"},
        {"an unclosed description gets the line at its opening tag", "<x><dc:description>tail",
         "<x>" + line + "<dc:description>tail"},
    };
    for (const Case& c : cases) {
        testkit::write_text(sidecar(), c.before);
        ASSERT_TRUE(update_xmp_description(photo(), "Un chat & <deux> \"chiens\"").ok()) << c.what;
        EXPECT_EQ(testkit::read_text(sidecar()), c.after) << c.what;
    }
}

TEST_F(DescriptionUpdate, InsertsIntoThisProgramsDocument) {
    ImageMeta meta;
    meta.stars = 1;
    const std::string doc = build_xmp_document("IMG_1.CR2", meta, {}, std::nullopt);
    testkit::write_text(sidecar(), doc);
    ASSERT_TRUE(update_xmp_description(photo(), "Vue").ok());
    const std::string end = "  </rdf:Description>\n";
    std::string expected = doc;
    expected.insert(expected.find(end) + 2,
                    "\n   <dc:description><rdf:Alt><rdf:li xml:lang=\"fr\">Vue</rdf:li></rdf:Alt></dc:description>\n   ");
    EXPECT_EQ(testkit::read_text(sidecar()), expected);
}

TEST_F(DescriptionUpdate, NoSidecarOrNoPlaceForItWritesNothing) {
    ASSERT_TRUE(update_xmp_description(photo(), "x").ok());
    EXPECT_FALSE(fs::exists(sidecar()));
    testkit::write_text(sidecar(), "<other/>");
    ASSERT_TRUE(update_xmp_description(photo(), "x").ok());
    EXPECT_EQ(testkit::read_text(sidecar()), "<other/>");
}

TEST_F(DescriptionUpdate, ReplacesTheFileInsteadOfRewritingIt) {
    testkit::write_text(sidecar(), "<r></rdf:Description>");
    // A hard link stands for a reader that still has the old file open: it must keep the old
    // content whole, which an in-place rewrite would not give it.
    fs::create_hard_link(sidecar(), dir / "reader");
    ASSERT_TRUE(update_xmp_description(photo(), "x").ok());
    EXPECT_EQ(testkit::read_text(dir / "reader"), "<r></rdf:Description>");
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
