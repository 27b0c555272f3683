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

TEST(FolderOpen, ThumbnailsAndSummariesArriveThroughTheWorkers) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    testkit::copy_folder_files(testkit::samples_dir() / "jpeg", dir.path());
    Harness h;
    h.app().open_folder(dir.path().string());
    const size_t n = h.app().folder().photos.size();
    ASSERT_GT(n, 3u);
    EXPECT_EQ(h.app().nav().selection, std::optional<size_t>(0));
    EXPECT_EQ(h.app().caches().thumbs_pending_count, n);
    ASSERT_TRUE(h.run_until([&] { return h.app().caches().thumbs_pending_count == 0; }));
    EXPECT_EQ(h.app().caches().thumb_textures.size() + h.app().caches().thumb_errors.size(), n);
    EXPECT_GE(h.app().caches().thumb_textures.size(), n - 1);
    ASSERT_TRUE(h.run_until([&] { return h.app().exif().summaries.size() == n; }));
}

TEST(FolderOpen, AnotherFolderWhileDecodingShowsOnlyItsOwnThumbnails) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir xdg, a, b;
    testkit::copy_folder_files(testkit::samples_dir() / "jpeg", a.path());
    testkit::copy_folder_files(testkit::samples_dir() / "orientation", b.path());
    Harness h;
    h.app().open_folder(a.path().string());
    h.frame();
    h.app().open_folder(b.path().string());
    ASSERT_TRUE(h.run_until([&] { return h.app().caches().thumbs_pending_count == 0; }));
    // Let any late result of the first folder arrive, then check nothing of it got in.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 5; ++i) h.frame();
    for (const auto& [path, t] : h.app().caches().thumb_textures) EXPECT_EQ(path.rfind(b.path().string(), 0), 0u) << path;
    for (const auto& [path, e] : h.app().caches().thumb_errors) EXPECT_EQ(path.rfind(b.path().string(), 0), 0u) << path;
}

TEST(FolderOpen, EmptyFolderAndSubfoldersOnly) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    fs::create_directories(dir / "sub");
    testkit::copy_folder_files(testkit::samples_dir() / "orientation", dir / "sub");
    Harness h;
    h.app().open_folder(dir.path().string());
    h.frame();
    EXPECT_TRUE(h.app().folder().photos.empty());
    EXPECT_FALSE(h.app().nav().selection);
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
    for (const auto& t : h.texts()) reported = reported || t.rfind(std::string(tessaron::txt::SIDECAR_PROBLEM), 0) == 0;
    EXPECT_TRUE(reported) << "the damaged folder sidecar is not mentioned in the status bar";
    h.press(keys::DIGIT_0 + 2);
    ASSERT_TRUE(h.app().flush_sidecars());
    EXPECT_EQ(testkit::read_text(dir / ".tessaron.json.bak"), "{\"entries\": {broken");
    auto doc = nlohmann::json::parse(testkit::read_text(dir / ".tessaron.json"));
    EXPECT_EQ(doc["entries"].size(), 1u);
    // Later saves do not touch the backup again.
    h.press(keys::DIGIT_0 + 3);
    ASSERT_TRUE(h.app().flush_sidecars());
    EXPECT_EQ(testkit::read_text(dir / ".tessaron.json.bak"), "{\"entries\": {broken");
}
