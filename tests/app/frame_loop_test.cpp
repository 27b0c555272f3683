// The frame loop and the sidecar writer: decisions reach the disk on the writer's own timer with
// no further frame, edits made while the folder's sidecars are read survive their arrival, the
// exit writes everything, and a folder that refuses writes is reported, never called saved.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "app/ui/texts.h"
#include "testkit.h"
#include "xmp/xmp_import.h"

using namespace harness;
using testkit::TempDir;
namespace fs = std::filesystem;

namespace {

// A folder with three small real photos.
void make_folder(const fs::path& dir) {
    for (const char* name : {"canon_eos_5d_mark_iii.jpg", "nikon_d70.jpg", "sony_a7.jpg"}) {
        const auto src = testkit::samples_dir() / "jpeg" / name;
        if (fs::exists(src)) fs::copy_file(src, dir / name);
    }
    if (fs::is_empty(dir)) testkit::copy_folder_files(testkit::samples_dir() / "orientation", dir);
}

int stars_in_json(const fs::path& dir, const std::string& name) {
    if (!fs::exists(dir / ".tessaron.json")) return -1;
    auto doc = nlohmann::json::parse(testkit::read_text(dir / ".tessaron.json"), nullptr, false);
    if (doc.is_discarded() || !doc["entries"].contains(name)) return -1;
    return doc["entries"][name]["stars"].get<int>();
}

int stars_in_xmp(const fs::path& photo) {
    const fs::path sidecar = fs::path(photo).replace_extension(".xmp");
    std::error_code ec;
    if (!fs::exists(sidecar, ec)) return -1;
    const auto v = read_xmp_values(testkit::read_text(sidecar));
    return v.rating ? *v.rating : -1;
}

// Polls, with no frame drawn, until `done` or the limit.
bool without_frames_within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Opens the folder and draws frames until its sidecars have been read.
void open_and_load(Harness& h, const fs::path& dir) {
    h.app().open_folder(dir.string());
    ASSERT_TRUE(h.run_until([&] { return !h.app().folder().sidecars_loading; }));
    ASSERT_FALSE(h.app().nav().visible.empty());
}

}  // namespace

TEST(FrameLoop, NoFolderDrawsEverythingAndSavesNothing) {
    Harness h;
    for (int i = 0; i < 3; ++i) h.frame({KeyPress{keys::DIGIT_0 + 3, false}, KeyPress{keys::X, false}});
    EXPECT_TRUE(h.app().edits().metas.empty());
    EXPECT_EQ(h.app().save_status().covers, 0u);
    EXPECT_EQ(h.frame().kind, Repaint::Kind::Idle);  // nothing in flight: the window may sleep
}

// The user presses 3, then 4 a moment later, and touches nothing more: no frame is drawn after
// the second key, yet both sidecars end up saying 4.
TEST(FrameLoop, DecisionsReachBothSidecarsWithoutAnotherFrame) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    make_folder(dir.path());
    Harness h;
    open_and_load(h, dir.path());
    const std::string photo = h.app().nav().visible[0];
    const std::string name(file_name_of(photo));
    h.press(keys::DIGIT_0 + 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    h.press(keys::DIGIT_0 + 4);
    EXPECT_TRUE(without_frames_within(std::chrono::seconds(5), [&] {
        return stars_in_json(dir.path(), name) == 4 && stars_in_xmp(photo) == 4;
    })) << "json " << stars_in_json(dir.path(), name) << ", xmp " << stars_in_xmp(photo);
    // The writer's report reaches the next frame.
    ASSERT_TRUE(h.run_until([&] { return h.app().save_status().covers >= 3; }));
    EXPECT_TRUE(h.app().save_status().all_saved());
}

TEST(FrameLoop, ClosingRightAfterAChangeStillSavesIt) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    make_folder(dir.path());
    Harness h;
    open_and_load(h, dir.path());
    const std::string photo = h.app().nav().visible[0];
    h.press(keys::DIGIT_0 + 2);
    h.press(keys::DIGIT_0 + 5);
    EXPECT_TRUE(h.app().on_exit().empty());
    EXPECT_EQ(stars_in_json(dir.path(), std::string(file_name_of(photo))), 5);
    EXPECT_EQ(stars_in_xmp(photo), 5);
}

// Decisions made before the folder's sidecars arrive are laid over them field by field: the star
// given stays, the label the sidecar had stays too.
TEST(FrameLoop, EditsMadeWhileTheSidecarsLoadSurviveTheirArrival) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    make_folder(dir.path());
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 2u);
    testkit::write_text(dir / ".tessaron.json",
                        R"({"version":1,"entries":{")" + names[0] + R"(":{"stars":2,"color":1},")" + names[1] +
                            R"(":{"stars":1,"tagged":true}}})");
    Harness h;
    h.app().open_folder(dir.path().string());
    ASSERT_TRUE(h.app().folder().sidecars_loading);
    h.app().select(0);
    h.app().set_stars(5);  // before any frame: the sidecars cannot have been taken in yet
    ASSERT_TRUE(h.run_until([&] { return !h.app().folder().sidecars_loading; }));
    const std::string first = (dir / names[0]).string(), second = (dir / names[1]).string();
    const ImageMeta& m = h.app().edits().metas.at(first);
    EXPECT_EQ(m.stars, 5);
    ASSERT_TRUE(m.color);
    EXPECT_EQ(label_number(*m.color), 1);
    EXPECT_TRUE(h.app().edits().metas.at(second).tagged);
    EXPECT_EQ(h.app().collection_counts().kept, 1u);
    EXPECT_EQ(h.app().collection_counts().tagged, 1u);
    EXPECT_TRUE(h.app().flush_sidecars());
    EXPECT_EQ(stars_in_json(dir.path(), names[0]), 5);
    EXPECT_EQ(stars_in_json(dir.path(), names[1]), 1);
}

// Even as root the folder sidecar cannot be written when its name is taken by a folder: the
// decisions stay in memory, the status bar says so in red, and the exit lists them.
TEST(FrameLoop, AFolderThatRefusesWritesIsReportedNeverCalledSaved) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir dir;
    make_folder(dir.path());
    fs::create_directories(dir / ".tessaron.json" / "x");
    Harness h;
    open_and_load(h, dir.path());
    h.press(keys::DIGIT_0 + 4);
    h.press(keys::T);
    const auto p = h.app().nav().visible[0];
    EXPECT_EQ(h.app().edits().metas.at(p).stars, 4);
    EXPECT_TRUE(h.app().edits().metas.at(p).tagged);
    EXPECT_FALSE(h.app().flush_sidecars());
    ASSERT_TRUE(h.run_until([&] { return h.app().save_status().state == SaverStatus::State::failed; }));
    EXPECT_EQ(h.app().save_status().unsaved, std::vector<std::string>{p});
    h.frame();
    bool red_line = false;
    for (const auto& t : h.texts()) red_line = red_line || t.rfind(std::string(tessaron::txt::SAVE_FAILED), 0) == 0;
    EXPECT_TRUE(red_line) << "no line in the status bar says the decisions are not saved";
    const auto unsaved = h.app().on_exit();
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_EQ(unsaved[0].folder, dir.path().string());
    EXPECT_EQ(unsaved[0].photos, std::vector<std::string>{p});
    EXPECT_NE(unsaved[0].error.find(".tessaron.json"), std::string::npos) << unsaved[0].error;
    EXPECT_TRUE(fs::is_directory(dir / ".tessaron.json"));
}
