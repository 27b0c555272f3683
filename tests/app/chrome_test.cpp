// Header and status bar texts, and the header's open-folder button.
#include <gtest/gtest.h>

#include "app/texts.h"
#include "harness.h"
#include "testkit.h"

using namespace harness;
using testkit::TempDir;
namespace fs = std::filesystem;

TEST(Chrome, NoFolderShowsPlaceholders) {
    Harness h;
    h.frame();
    EXPECT_TRUE(h.drew("Aucun dossier"));
    EXPECT_TRUE(h.drew("0 / 0"));
    EXPECT_TRUE(h.drew("Ouvrez un dossier pour commencer."));
    EXPECT_TRUE(h.drew("tessaron"));
    for (auto t : txt::SHORTCUT_HELP) EXPECT_TRUE(h.drew(std::string(t))) << t;
}

TEST(Chrome, OpenFolderButtonRunsThePickerAndOpensTheFolder) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir xdg, dir;
    testkit::ScopedEnv cache("XDG_CACHE_HOME", xdg.path().string());
    fs::create_directories(dir / "Séance photo");
    const auto folder = dir / "Séance photo";
    fs::copy_file(testkit::samples_dir() / "orientation" / fs::directory_iterator(testkit::samples_dir() / "orientation")->path().filename(),
                  folder / "a.jpg");
    int picks = 0;
    Harness h([&](AppServices& s) {
        s.pick_folder = [&picks, folder] {
            ++picks;
            return std::optional<std::string>(folder.string());
        };
    });
    h.frame();
    // The open-folder button is the third of the four action buttons at the header's right end:
    // 12 points of margin, 28-point buttons 8 points apart; this is its centre.
    const float x = 1400 - 12 - 28 - 8 - 14;
    h.click(ImVec2(x, 22));
    ASSERT_TRUE(h.run_until([&] { return h.app().folder.has_value(); }, std::chrono::seconds(5)));
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(*h.app().folder, folder.string());
    h.frame();
    EXPECT_TRUE(h.drew("Séance photo"));
    EXPECT_TRUE(h.drew("1 / 1"));
    EXPECT_TRUE(h.drew("a.jpg"));
    EXPECT_FALSE(h.drew("Aucun dossier"));
}

TEST(Chrome, CancelledPickerOpensNothing) {
    Harness h([](AppServices& s) { s.pick_folder = [] { return std::optional<std::string>(); }; });
    h.app().start_folder_picker();
    ASSERT_TRUE(h.run_until([&] { return !h.app().picker_receiver.valid(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(h.app().folder);
}

TEST(Chrome, ThumbnailPillCountsWhatArrived) {
    Harness h;
    h.app().visible = {"/x/a.jpg", "/x/b.jpg", "/x/c.jpg"};
    h.app().photos = h.app().visible;
    h.app().selection = 1;
    h.app().thumbs_pending_count = 2;
    h.frame();
    EXPECT_TRUE(h.drew("Miniatures 1 / 3"));
    EXPECT_TRUE(h.drew("2 / 3"));
    EXPECT_TRUE(h.drew("b.jpg"));
}
