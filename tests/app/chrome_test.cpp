// Header and status bar texts, and the header's open-folder button.
#include <gtest/gtest.h>

#include "app/ui/texts.h"
#include "harness.h"
#include "testkit.h"
#include "photo_app_test_access.h"

using namespace harness;
using testkit::TempDir;
namespace fs = std::filesystem;

// Runs frames of the app and searches the drawn texts for what the header and status bar should
// say with no folder, a picked folder, thumbnails still arriving and an open burst. The folder
// tests replace the start_folder_picker service and poll with run_until, because the answer comes
// some time after the request. The other tests set the photo list directly and hand in decode
// results or EXIF summaries through PhotoAppTestAccess. A change made that way shows in the texts
// only once a frame has run.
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
    TempDir dir;
    fs::create_directories(dir / "Séance photo");
    const auto folder = dir / "Séance photo";
    // Takes whichever sample the directory lists first, so that directory must not be empty. The
    // copy gets a fixed name, which the text checks below rely on.
    fs::copy_file(testkit::samples_dir() / "orientation" / fs::directory_iterator(testkit::samples_dir() / "orientation")->path().filename(),
                  folder / "a.jpg");
    // Declared before the harness because the picker holds a reference to it: it then outlives the
    // app that may call the picker.
    int picks = 0;
    Harness h([&](AppServices& s) {
        s.start_folder_picker = picker_answering([&picks, folder] {
            ++picks;
            return std::optional<std::string>(folder.string());
        });
    });
    h.frame();
    // The open-folder button is the third of the four action buttons at the header's right end:
    // 12 points of margin, 28-point buttons 8 points apart; this is its centre.
    const float x = 1400 - 12 - 28 - 8 - 14;
    h.click(ImVec2(x, 22));
    // Asserted rather than expected, since the path is dereferenced below.
    ASSERT_TRUE(h.run_until([&] { return h.app().folder().path.has_value(); }, std::chrono::seconds(5)));
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(*h.app().folder().path, folder.string());
    h.frame();
    EXPECT_TRUE(h.drew("Séance photo"));
    EXPECT_TRUE(h.drew("1 / 1"));
    EXPECT_TRUE(h.drew("a.jpg"));
    EXPECT_FALSE(h.drew("Aucun dossier"));
}

TEST(Chrome, CancelledPickerOpensNothing) {
    Harness h([](AppServices& s) { s.start_folder_picker = picker_answering([] { return std::optional<std::string>(); }); });
    h.app().start_folder_picker();
    // Checked before the wait: if the picker had never opened, the wait for it to close would
    // succeed at once and prove nothing.
    EXPECT_TRUE(PhotoAppTestAccess::folder_picker_open(h.app()));
    ASSERT_TRUE(h.run_until([&] { return !PhotoAppTestAccess::folder_picker_open(h.app()); }, std::chrono::seconds(5)));
    EXPECT_FALSE(h.app().folder().path);
}

TEST(Chrome, ThumbnailPillCountsWhatArrived) {
    Harness h;
    const auto paths = h.set_photos({"a.jpg", "b.jpg", "c.jpg"}, "/x");
    h.app().select(1);
    auto [tx, rx] = make_channel<DecodeResult>();
    // The test keeps the sending end, so exactly one of the three thumbnails arrives and the count
    // must stop at 1.
    PhotoAppTestAccess::attach_decode_queue(h.app(), std::make_shared<DecodeQueue>(), std::move(rx));
    tx.send(DecodeResult{paths[0], RgbaImage{1, 1, {255, 255, 255, 255}}});
    h.frame();
    // A second frame, so the count is right even if the first one draws the header before it takes
    // the result in.
    h.frame();
    EXPECT_TRUE(h.drew("Miniatures 1 / 3"));
    // The position counts from 1, so index 1 reads as 2; it is independent of the thumbnail count.
    EXPECT_TRUE(h.drew("2 / 3"));
    EXPECT_TRUE(h.drew("b.jpg"));
}

TEST(Chrome, StatusBarNamesThePhotoOnScreenInABurst) {
    // With grouping on, the grid shows the burst's first photo only; the loupe steps through all
    // three, and the status bar names the one it shows.
    Harness h;
    const auto p = h.set_photos({"a.jpg", "b.jpg", "c.jpg", "z.jpg"});
    ExifSummary s;
    for (int i = 0; i < 3; ++i) {
        // The three frames are at 1'000'000, 1'000'300 and 1'000'600 ms; z.jpg, at 9'000'000, is
        // over two hours later and stands alone.
        s.capture_ms = 1'000'000 + i * 300;
        PhotoAppTestAccess::store_exif_summary(h.app(), p[static_cast<size_t>(i)], s);
    }
    s.capture_ms = 9'000'000;
    PhotoAppTestAccess::store_exif_summary(h.app(), p[3], s);
    PhotoAppTestAccess::recompute_bursts(h.app());
    h.app().filters.group_bursts = true;
    PhotoAppTestAccess::refresh_visible(h.app());
    h.app().open_burst(0);
    h.frame();
    EXPECT_TRUE(h.drew("a.jpg"));
    h.press(keys::RIGHT);
    h.press(keys::RIGHT);
    ASSERT_EQ(h.app().current_photo(), p[2]);
    EXPECT_TRUE(h.drew("c.jpg"));
    EXPECT_FALSE(h.drew("a.jpg")) << "the grid's selection is not what the loupe shows";
    // The grouped list holds a.jpg and z.jpg, so the position stays 1 of 2 while the loupe steps
    // through the burst's frames.
    EXPECT_TRUE(h.drew("1 / 2"));
}
