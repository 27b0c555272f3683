// The frame loop's save pass: first change saved at once, later ones batched, exit saves.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "testkit.h"

using namespace harness;
using testkit::TempDir;
namespace fs = std::filesystem;

namespace {

// A folder with three small real photos.
void make_folder(const TempDir& dir) {
    for (const char* name : {"canon_eos_5d_mark_iii.jpg", "nikon_d70.jpg", "sony_a7.jpg"}) {
        const auto src = testkit::samples_dir() / "jpeg" / name;
        if (fs::exists(src)) fs::copy_file(src, dir / name);
    }
    if (fs::is_empty(dir.path())) testkit::copy_folder_files(testkit::samples_dir() / "orientation", dir.path());
}

int stars_on_disk(const TempDir& dir, const std::string& name) {
    if (!fs::exists(dir / ".tessaron.json")) return -1;
    auto doc = nlohmann::json::parse(testkit::read_text(dir / ".tessaron.json"));
    if (!doc["entries"].contains(name)) return -1;
    return doc["entries"][name]["stars"].get<int>();
}

}  // namespace

TEST(FrameLoop, NoFolderDrawsEverythingAndSavesNothing) {
    TempDir xdg;
    Harness h;
    for (int i = 0; i < 3; ++i) h.frame({KeyPress{keys::DIGIT_0 + 3, false}, KeyPress{keys::X, false}});
    EXPECT_FALSE(h.app().edits().meta_dirty);
    EXPECT_EQ(h.app().edits().last_save, Clock::time_point{});
    EXPECT_TRUE(h.app().edits().metas.empty());
    EXPECT_EQ(h.frame().kind, Repaint::Kind::Idle);  // nothing in flight: the window may sleep
}

TEST(FrameLoop, FirstChangeSavedAtOnceLaterOnesBatchedWithinHalfASecond) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    make_folder(dir);
    Harness h;
    h.app().open_folder(dir.path().string());
    h.frame();
    ASSERT_FALSE(h.app().nav().visible.empty());
    const std::string first(file_name_of(h.app().nav().visible[0]));

    h.clock.advance(std::chrono::seconds(5));  // a quiet period
    h.press(keys::DIGIT_0 + 3);
    EXPECT_EQ(stars_on_disk(dir, first), 3) << "the first change is written in the same frame";

    h.clock.advance(std::chrono::milliseconds(200));
    h.press(keys::DIGIT_0 + 4);
    EXPECT_EQ(stars_on_disk(dir, first), 3) << "within half a second the change waits";
    h.clock.advance(std::chrono::milliseconds(300));  // exactly 0.5 s after the save: still waits
    h.frame();
    EXPECT_EQ(stars_on_disk(dir, first), 3);
    h.clock.advance(std::chrono::milliseconds(1));
    h.frame();
    EXPECT_EQ(stars_on_disk(dir, first), 4) << "a later frame writes the batch";
    EXPECT_FALSE(h.app().edits().meta_dirty);
}

TEST(FrameLoop, ClosingRightAfterAChangeStillSavesIt) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    make_folder(dir);
    Harness h;
    h.app().open_folder(dir.path().string());
    h.frame();
    const std::string first(file_name_of(h.app().nav().visible[0]));
    h.clock.advance(std::chrono::seconds(1));  // opening the folder ran a save pass
    h.press(keys::DIGIT_0 + 2);
    h.clock.advance(std::chrono::milliseconds(10));
    h.press(keys::DIGIT_0 + 5);
    EXPECT_EQ(stars_on_disk(dir, first), 2);
    h.app().on_exit();
    EXPECT_EQ(stars_on_disk(dir, first), 5);
}

TEST(FrameLoop, ReadOnlyFolderKeepsDecisionsInMemory) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    make_folder(dir);
    // Even as root the sidecar cannot be written when its name is taken by a folder.
    fs::create_directories(dir / ".tessaron.json" / "x");
    Harness h;
    h.app().open_folder(dir.path().string());
    h.frame();
    h.press(keys::DIGIT_0 + 4);
    h.press(keys::T);
    const auto p = h.app().nav().visible[0];
    EXPECT_EQ(h.app().edits().metas.at(p).stars, 4);
    EXPECT_TRUE(h.app().edits().metas.at(p).tagged);
    EXPECT_TRUE(fs::is_directory(dir / ".tessaron.json"));
}
