// Opening folders with real photos, real decode workers and the real EXIF reader.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "harness.h"
#include "app/ui/texts.h"
#include "testkit.h"

using namespace harness;
using testkit::TempDir;
namespace fs = std::filesystem;

// The first folder-wide check: each photo must end either as a texture or as an error, and each
// must get an EXIF summary.
TEST(FolderOpen, ThumbnailsAndSummariesArriveThroughTheWorkers) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    testkit::copy_folder_files(testkit::samples_dir() / "jpeg", dir.path());
    Harness h;
    h.app().open_folder(dir.path().string());
    const size_t n = h.app().folder().photos.size();
    // Keeps the checks below meaningful, and n - 1 from wrapping around on an empty folder, since
    // n is unsigned.
    ASSERT_GT(n, 3u);
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(0));
    // Read right after open_folder, before any frame is drawn, so the count must still cover the
    // whole folder.
    EXPECT_EQ(h.app().images().caches().thumbs_pending_count, n);
    ASSERT_TRUE(h.run_until([&] { return h.app().images().caches().thumbs_pending_count == 0; }));
    EXPECT_EQ(h.app().images().caches().thumb_textures.size() + h.app().images().caches().thumb_errors.size(), n);
    // One photo of the sample set at most may end as an error instead of a texture.
    EXPECT_GE(h.app().images().caches().thumb_textures.size(), n - 1);
    // The summaries get a wait of their own, because thumbnails being done says nothing about
    // them. The count is n, so a photo whose thumbnail failed needs a summary too.
    ASSERT_TRUE(h.run_until([&] { return h.app().exif().summaries.size() == n; }));
}

TEST(FolderOpen, AnotherFolderWhileDecodingShowsOnlyItsOwnThumbnails) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir xdg, a, b;
    testkit::copy_folder_files(testkit::samples_dir() / "jpeg", a.path());
    testkit::copy_folder_files(testkit::samples_dir() / "orientation", b.path());
    Harness h;
    h.app().open_folder(a.path().string());
    // One frame runs for the first folder, and the second opens without waiting for its
    // thumbnails, so work on the first can still be under way.
    h.frame();
    h.app().open_folder(b.path().string());
    ASSERT_TRUE(h.run_until([&] { return h.app().images().caches().thumbs_pending_count == 0; }));
    // Let any late result of the first folder arrive, then check nothing of it got in.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Several frames run after the pause, so that a result which finished late has its chance to
    // be taken in before the caches are read.
    for (int i = 0; i < 5; ++i) h.frame();
    // rfind with start 0 can only match at the beginning, so a result of 0 means the path starts
    // with the second folder's. Errors are checked the same way, as a failed decode from the first
    // folder would be just as foreign.
    for (const auto& [path, t] : h.app().images().caches().thumb_textures) EXPECT_EQ(path.rfind(b.path().string(), 0), 0u) << path;
    for (const auto& [path, e] : h.app().images().caches().thumb_errors) EXPECT_EQ(path.rfind(b.path().string(), 0), 0u) << path;
}

TEST(FolderOpen, EmptyFolderAndSubfoldersOnly) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    fs::create_directories(dir / "sub");
    // The photos lie one level down only, so a scan that went into subfolders would make the list
    // non-empty.
    testkit::copy_folder_files(testkit::samples_dir() / "orientation", dir / "sub");
    Harness h;
    h.app().open_folder(dir.path().string());
    h.frame();
    EXPECT_TRUE(h.app().folder().photos.empty());
    EXPECT_FALSE(h.app().nav().selection);
    // A folder without photos still counts as open: its path is kept although nothing can be
    // selected.
    EXPECT_EQ(*h.app().folder().path, dir.path().string());
    EXPECT_TRUE(h.drew("Ouvrez un dossier pour commencer."));
    EXPECT_TRUE(h.drew("0 / 0"));
}

TEST(FolderOpen, UnreadableSidecarIsReportedAndKeptAsBackupAtTheFirstSave) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    testkit::copy_folder_files(testkit::samples_dir() / "orientation", dir.path());
    testkit::write_text(dir / ".tessaron.json", "{\"entries\": {broken");
    Harness h;
    h.app().open_folder(dir.path().string());
    ASSERT_TRUE(h.run_until([&] { return !h.app().folder().sidecars_loading; }));
    EXPECT_TRUE(h.app().edits().metas.empty());
    EXPECT_FALSE(h.app().folder().sidecar_problems.empty());
    bool reported = false;
    // Only the start of the line is compared, so details may follow the fixed text.
    for (const auto& t : h.texts()) reported = reported || t.rfind(std::string(tessaron::txt::SIDECAR_PROBLEM), 0) == 0;
    EXPECT_TRUE(reported) << "the damaged folder sidecar is not mentioned in the status bar";
    // Rates the selected photo, which gives the flush something to save. The backup is expected
    // from that save, not from the opening.
    h.press(keys::DIGIT_0 + 2);
    ASSERT_TRUE(h.app().flush_sidecars());
    EXPECT_EQ(testkit::read_text(dir / ".tessaron.json.bak"), "{\"entries\": {broken");
    auto doc = nlohmann::json::parse(testkit::read_text(dir / ".tessaron.json"));
    // Only the rated photo gets an entry. The damaged text contributes none.
    EXPECT_EQ(doc["entries"].size(), 1u);
    // Later saves do not touch the backup again.
    h.press(keys::DIGIT_0 + 3);
    // A second backup would copy the valid JSON of the first save over the damaged text, and the
    // user's only copy of it would be lost.
    ASSERT_TRUE(h.app().flush_sidecars());
    EXPECT_EQ(testkit::read_text(dir / ".tessaron.json.bak"), "{\"entries\": {broken");
}

// Another program rates a photo in its XMP sidecar while the folder is open: the next save pass
// takes the rating in, the window shows it, and nothing writes the old value back.
TEST(FolderOpen, ARatingWrittenByAnotherProgramIsShownAndKept) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    testkit::copy_folder_files(testkit::samples_dir() / "orientation", dir.path());
    Harness h;
    h.app().open_folder(dir.path().string());
    // Loading must be over before the other program writes, otherwise the 4 stars could come from
    // the first read instead of a save pass.
    ASSERT_TRUE(h.run_until([&] { return !h.app().folder().sidecars_loading; }));
    const auto photos = h.app().folder().photos;
    ASSERT_GE(photos.size(), 2u);
    h.press(keys::DIGIT_0 + 2);  // the first photo
    ASSERT_TRUE(h.app().flush_sidecars());

    // The sidecar takes the photo's name with the extension swapped, so b.jpg gives b.xmp.
    const fs::path other = fs::path(photos[1]).replace_extension(".xmp");
    testkit::write_text(other,
                        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Other 1.0\"><rdf:RDF "
                        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\" xmp:Label=\"Green\"/>"
                        "</rdf:RDF></x:xmpmeta>\n");
    h.press(keys::DIGIT_0 + 3);  // the first photo again: a save pass runs
    ASSERT_TRUE(h.app().flush_sidecars());
    ASSERT_TRUE(h.run_until([&] {
        // The second photo may have no record until its rating is taken in, hence find here and at
        // only after the wait.
        const auto it = h.app().edits().metas.find(photos[1]);
        return it != h.app().edits().metas.end() && it->second.stars == 4;
    }));
    EXPECT_EQ(h.app().edits().metas.at(photos[1]).color, tessaron::ColorLabel::Green);
    EXPECT_EQ(h.app().edits().metas.at(photos[0]).stars, 3);
    // Taken from disk, not an edit of this window: nothing waits to be handed over for it.
    EXPECT_TRUE(h.app().edits().unsubmitted.empty());
    // One more save pass, again for the first photo. If the window still held an old value for the
    // second, this is where it would be written over the 4.
    h.press(keys::DIGIT_0 + 1);
    ASSERT_TRUE(h.app().flush_sidecars());
    const std::string text = testkit::read_text(other);
    EXPECT_NE(text.find("xmp:Rating=\"4\""), std::string::npos) << text;
    // The toolkit name is still the other program's, so its file was not replaced by a newly
    // written one.
    EXPECT_NE(text.find("x:xmptk=\"Other 1.0\""), std::string::npos) << text;
    auto doc = nlohmann::json::parse(testkit::read_text(dir / ".tessaron.json"));
    EXPECT_EQ(doc["entries"][fs::path(photos[1]).filename().string()]["stars"], 4);
    // The first photo was given 2, 3 and then 1, and the last key wins.
    EXPECT_EQ(doc["entries"][fs::path(photos[0]).filename().string()]["stars"], 1);
}
