// The transfer windows driven like a user would: real photos in temporary folders, real jobs, the
// folder picker answering with a chosen folder, clicks on what the windows draw.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "app/ui/texts.h"
#include "app/transfers/transfer_widgets.h"
#include "catalog/sidecar_store.h"
#include "harness.h"
#include "testkit.h"
#include "decoder/decoder.h"
#include "exif/exif_reader.h"
#include "photo_app_test_access.h"
#include "transfer/folder_checks.h"

using namespace harness;
using testkit::TempDir;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> SAMPLES = {"Canon_40D.jpg", "DSCN0010.jpg", "Nikon_D70.jpg"};

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

nlohmann::json folder_records(const fs::path& folder) {
    std::ifstream in(folder / ".tessaron.json");
    if (!in) return nlohmann::json::object();
    return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// The record keys of a folder's .tessaron.json, whatever its layout: every key naming a photo.
std::set<std::string> recorded_photos(const fs::path& folder) {
    std::set<std::string> out;
    const std::string text = folder_records(folder).dump();
    for (const auto& name : names_in(folder))
        if (text.find('"' + name + '"') != std::string::npos) out.insert(name);
    for (const auto& s : SAMPLES)
        if (text.find('"' + s + '"') != std::string::npos) out.insert(s);
    return out;
}

ImVec2 centre_of(std::string_view text) {
    const auto* p = tessaron::ui::text_log().find(text);
    EXPECT_NE(p, nullptr) << text;
    if (!p) return ImVec2(-100, -100);
    return ImVec2((p->min.x + p->max.x) / 2, (p->min.y + p->max.y) / 2);
}

std::string photos_text(std::string_view verb, size_t n) {
    return std::string(verb) + std::to_string(n) + std::string(txt::PHOTOS_END);
}

// An open folder of sample photos and a folder picker that answers with `pick` (settable).
struct Fixture {
    TempDir src, dest;
    std::string pick;
    Harness h{[this](AppServices& s) {
        s.start_folder_picker = picker_answering([this] { return std::optional<std::string>(pick); });
    }};

    explicit Fixture(const std::vector<std::string>& names = SAMPLES) {
        for (const auto& n : names) fs::copy_file(testkit::samples_dir() / "jpeg" / n, src / n);
        pick = dest.path().string();
        h.app().open_folder(src.path().string());
        EXPECT_TRUE(h.run_until([&] { return !h.app().folder().sidecars_loading; }));
        // The windows' layout settles once every summary is read (the rename window's line about
        // summaries still being read goes away).
        EXPECT_TRUE(h.run_until([&] { return h.app().exif().summaries.size() == names.size(); }));
    }
    std::string path_of(const std::string& name) const { return (src / name).string(); }
    // Clicks the window's "Dossier cible…" and waits for the picker's answer.
    void choose_folder() {
        // A window that fits its content takes its place on its second frame.
        h.frame();
        h.frame();
        h.click(centre_of(txt::PICK_DESTINATION));
        h.frame();
        h.frame();
    }
    bool run_job() {
        return h.run_until([&] { return !h.app().transfers().status().running; }) && h.app().transfers().status().errors.empty();
    }
};

}  // namespace

TEST(TransferWindows, CopyAndMoveThroughTheWindowCarryRecordsAndSidecars) {
    TESSARON_REQUIRE_SAMPLES();
    Fixture f;
    f.h.edit_record(f.path_of("DSCN0010.jpg"), [](ImageMeta& m) { m.stars = 4; });
    f.h.app().transfers().settings().show_copy_move = true;
    f.choose_folder();
    ASSERT_EQ(f.h.app().transfers().settings().destination, f.dest.path().string());

    // Copy: the photos stay, their copies carry the records and the XMP sidecar of the rated one.
    f.h.frame();
    f.h.click(centre_of(photos_text(txt::ACTION_COPY, 3)));
    ASSERT_TRUE(f.run_job());
    EXPECT_EQ(f.h.app().folder().photos.size(), 3u);
    for (const auto& n : SAMPLES) EXPECT_TRUE(fs::exists(f.dest / n)) << n;
    EXPECT_TRUE(fs::exists(f.dest / "DSCN0010.xmp")) << "the writer put the rating on disk before the copy";
    EXPECT_EQ(recorded_photos(f.dest.path()), std::set<std::string>{"DSCN0010.jpg"});

    // Move of the same photos into the same folder: numbered names, the grid empties, the open
    // folder's sidecar forgets them once the writer has its new photo list.
    f.h.frame();
    f.h.click(centre_of(txt::MODE_MOVE));
    f.h.frame();
    f.h.click(centre_of(photos_text(txt::ACTION_MOVE, 3)));
    ASSERT_TRUE(f.run_job());
    f.h.frame();
    EXPECT_TRUE(f.h.app().folder().photos.empty());
    EXPECT_TRUE(f.h.app().nav().visible.empty());
    EXPECT_FALSE(f.h.app().edits().metas.count(f.path_of("DSCN0010.jpg")));
    EXPECT_TRUE(fs::exists(f.dest / "DSCN0010 (1).jpg"));
    EXPECT_TRUE(fs::exists(f.dest / "DSCN0010 (1).xmp"));
    EXPECT_FALSE(fs::exists(f.src / "DSCN0010.jpg"));
    EXPECT_TRUE(recorded_photos(f.dest.path()).count("DSCN0010 (1).jpg"));
    ASSERT_TRUE(f.h.app().flush_sidecars());
    EXPECT_TRUE(recorded_photos(f.src.path()).empty()) << folder_records(f.src.path()).dump();
    for (const auto& n : names_in(f.src.path()))
        EXPECT_EQ(n, ".tessaron.json") << "nothing written back under a moved photo's name";
}

// A rename killed in its second phase: one photo already under its new name, one parked under
// its hidden name, the records still under the old names, a partial copy of a dead process.
// Opening the folder finishes it before listing: both photos show with their records, and the
// status line says what was done.
TEST(TransferWindows, OpeningAFolderFinishesAnInterruptedRename) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir src;
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    int status = 0;
    waitpid(dead, &status, 0);
    fs::copy_file(testkit::samples_dir() / "jpeg" / "Canon_40D.jpg", src / "x_1.jpg");
    fs::copy_file(testkit::samples_dir() / "jpeg" / "Nikon_D70.jpg", src / ".ts_ren_1.jpg.tmp");
    std::ofstream(src / (".tessaron-part-" + std::to_string(dead) + "-0.tmp")) << "half a photo";
    std::ofstream(src / ".tessaron-rename.json")
        << R"({"pid":)" << dead
        << R"(,"entries":[["Canon_40D.jpg",".ts_ren_0.jpg.tmp","x_1.jpg"],)"
        << R"(["Nikon_D70.jpg",".ts_ren_1.jpg.tmp","x_2.jpg"]]})";
    ImageMeta four, two;
    four.stars = 4;
    two.stars = 2;
    ASSERT_TRUE(save_sidecar(src.path(), {{(src / "Canon_40D.jpg").string(), four}, {(src / "Nikon_D70.jpg").string(), two}}).ok());

    Harness h;
    h.app().open_folder(src.path().string());
    ASSERT_TRUE(h.run_until([&] { return !h.app().folder().sidecars_loading; }));
    h.frame();
    const std::string x1 = (src / "x_1.jpg").string(), x2 = (src / "x_2.jpg").string();
    EXPECT_EQ(h.app().folder().photos, (std::vector<std::string>{x1, x2}));
    ASSERT_TRUE(h.app().edits().metas.count(x1));
    ASSERT_TRUE(h.app().edits().metas.count(x2));
    EXPECT_EQ(h.app().edits().metas.at(x1).stars, 4);
    EXPECT_EQ(h.app().edits().metas.at(x2).stars, 2);
    EXPECT_TRUE(h.drew(std::string(txt::RECOVERED) + "renommage interrompu repris : 1 terminé(s), 0 remis sous leur ancien nom" +
                       std::string(txt::SIDECAR_PROBLEM_MORE) + "1" + std::string(txt::SIDECAR_PROBLEM_MORE_END)));
    EXPECT_EQ(names_in(src.path()), (std::vector<std::string>{".tessaron.json", "x_1.jpg", "x_2.jpg"}));
}

TEST(TransferWindows, TheOpenFolderAsDestinationDisablesCopyAndMove) {
    TESSARON_REQUIRE_SAMPLES();
    Fixture f;
    f.pick = f.src.path().string() + "/.";  // the same folder by another path
    f.h.app().transfers().settings().show_copy_move = true;
    f.choose_folder();
    f.h.frame();
    EXPECT_TRUE(f.h.drew(DESTINATION_IS_OPEN_FOLDER));
    EXPECT_EQ(ui::text_log().find(photos_text(txt::ACTION_COPY, 3))->color, ui::color::HINT);
    f.h.click(centre_of(photos_text(txt::ACTION_COPY, 3)));
    f.h.frame();
    EXPECT_FALSE(f.h.app().transfers().status().running);
    EXPECT_EQ(names_in(f.src.path()).size(), 3u + 0u) << "nothing copied beside itself";
}

TEST(TransferWindows, F2RenamesByTemplateAndRecordsFollow) {
    TESSARON_REQUIRE_SAMPLES();
    Fixture f;
    f.h.edit_record(f.path_of("Nikon_D70.jpg"), [](ImageMeta& m) { m.tagged = true; });
    f.h.app().set_adjustments(f.path_of("Nikon_D70.jpg"), [] {
        AdjustParams a;
        a.brightness = 1.0f;
        return a;
    }());
    f.h.press(keys::F2);
    f.h.frame();
    ASSERT_TRUE(f.h.app().transfers().settings().show_rename);
    f.h.app().transfers().settings().rename_template = "shot_{seq:2}";
    f.h.frame();
    EXPECT_TRUE(f.h.drew("shot_03.jpg"));
    f.h.click(centre_of(photos_text(txt::ACTION_RENAME, 3)));
    f.h.frame();
    // The rename runs on its own thread; the frames take its result once it has come.
    ASSERT_TRUE(f.h.run_until([&] { return !f.h.app().transfers().status().renaming; }));
    EXPECT_TRUE(f.h.app().transfers().status().rename_errors.empty());
    const auto renamed = (f.src / "shot_03.jpg").string();
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_TRUE(fs::exists(f.src / "shot_03.xmp"));
    EXPECT_FALSE(fs::exists(f.src / "Nikon_D70.xmp"));
    ASSERT_TRUE(f.h.app().edits().metas.count(renamed));
    EXPECT_TRUE(f.h.app().edits().metas.at(renamed).tagged);
    EXPECT_EQ(f.h.app().adjustments_of(renamed).brightness, 1.0f);
    EXPECT_EQ(f.h.app().folder().photos,
              (std::vector<std::string>{(f.src / "shot_01.jpg").string(), (f.src / "shot_02.jpg").string(), renamed}));
    ASSERT_TRUE(f.h.app().flush_sidecars());
    EXPECT_EQ(recorded_photos(f.src.path()), std::set<std::string>{"shot_03.jpg"});
    EXPECT_EQ(names_in(f.src.path()), (std::vector<std::string>{".tessaron.json", "shot_01.jpg", "shot_02.jpg",
                                                                "shot_03.jpg", "shot_03.xmp"}));

    // A template giving every photo the same name: conflicts, and the button stays inert.
    f.h.app().transfers().settings().rename_template = "same";
    f.h.frame();
    EXPECT_TRUE(f.h.drew("2" + std::string(txt::CONFLICTS_END)));
    f.h.click(centre_of(photos_text(txt::ACTION_RENAME, 3)));
    EXPECT_TRUE(fs::exists(renamed));
}

// The window's plan is kept from frame to frame, and remade as soon as a decision, the template
// or the targets change.
TEST(TransferWindows, TheRenamePlanFollowsEachChange) {
    TESSARON_REQUIRE_SAMPLES();
    Fixture f;
    f.h.app().transfers().settings().rename_target = TargetScope::Tagged;
    f.h.app().transfers().settings().rename_template = "{stars}_{seq:1}";
    f.h.press(keys::F2);
    f.h.frame();
    ASSERT_TRUE(f.h.app().transfers().settings().show_rename);
    EXPECT_TRUE(f.h.app().transfers().rename_plan().entries.empty());

    // A tag: the next frame plans the photo.
    f.h.edit_record(f.path_of("Nikon_D70.jpg"), [](ImageMeta& m) { m.tagged = true; });
    f.h.frame();
    EXPECT_TRUE(f.h.drew("0_1.jpg"));
    // Stars on it: the name follows at once, without the clock moving.
    f.h.edit_record(f.path_of("Nikon_D70.jpg"), [](ImageMeta& m) { m.stars = 4; });
    f.h.frame();
    EXPECT_TRUE(f.h.drew("4_1.jpg"));
    EXPECT_FALSE(f.h.drew("0_1.jpg"));
    // The sequence's start and the template too.
    f.h.app().transfers().settings().rename_start = 7;
    f.h.frame();
    EXPECT_TRUE(f.h.drew("4_7.jpg"));
    f.h.app().transfers().settings().rename_template = "x{seq:2}";
    f.h.frame();
    EXPECT_TRUE(f.h.drew("x07.jpg"));
    // A second tagged photo joins the plan.
    f.h.edit_record(f.path_of("Canon_40D.jpg"), [](ImageMeta& m) { m.tagged = true; });
    f.h.frame();
    ASSERT_EQ(f.h.app().transfers().rename_plan().entries.size(), 2u);
    EXPECT_TRUE(f.h.drew("x08.jpg"));
}

TEST(TransferWindows, ALongDestinationShowsItsEndWithinItsSlot) {
    // The windows keep their size whatever folder is chosen, so the path is cut at its start.
    Harness h;
    const std::string short_path = "/photos/client";
    EXPECT_EQ(ui::tail_within(short_path, ui::DESTINATION_TEXT_WIDTH), short_path);
    const std::string long_path = "/home/élodie/Documents/Clients/2026/Mariage Dupont-Lefèvre/Sélection finale — envoi";
    const std::string shown = ui::tail_within(long_path, 200.0f);
    EXPECT_LE(ui::measure_text(ui::text_size::BODY, shown).x, 200.0f);
    ASSERT_EQ(shown.rfind("…", 0), 0u) << shown;
    const std::string end = shown.substr(std::string("…").size());
    EXPECT_TRUE(long_path.ends_with(end)) << shown;
    EXPECT_TRUE(end.ends_with("Sélection finale — envoi")) << "the folder's own name stays whole: " << shown;
    // Not one character more would fit: the cut is as late as needed, no later.
    const size_t cut = long_path.size() - end.size();
    size_t before = cut - 1;
    while ((static_cast<unsigned char>(long_path[before]) & 0xC0) == 0x80) --before;
    EXPECT_GT(ui::measure_text(ui::text_size::BODY, "…" + long_path.substr(before)).x, 200.0f);
}

TEST(TransferWindows, ThePhotoMenuOpensTheFileWindows) {
    TESSARON_REQUIRE_SAMPLES();
    Fixture f;
    const struct {
        std::string_view entry;
        bool TransferSettings::*flag;
    } cases[] = {{txt::MENU_COPY_MOVE, &TransferSettings::show_copy_move},
                 {txt::MENU_EXPORT, &TransferSettings::show_export},
                 {txt::MENU_RENAME, &TransferSettings::show_rename}};
    for (const auto& c : cases) {
        TransferSettings& windows = f.h.app().transfers().settings();
        windows.show_copy_move = windows.show_export = windows.show_rename = false;
        f.h.frame();
        f.h.click(centre_of("Nikon_D70.jpg"), /*right=*/true);
        f.h.frame();
        EXPECT_TRUE(f.h.drew(std::string(txt::MENU_FILE)));
        EXPECT_TRUE(f.h.drew(std::string(txt::MENU_AI_HEADING)));
        f.h.click(centre_of(c.entry));
        f.h.frame();
        EXPECT_TRUE(f.h.app().transfers().settings().*c.flag) << c.entry;
        EXPECT_FALSE(f.h.drew(std::string(txt::MENU_FILE))) << "a click closes the menu";
    }
}

TEST(TransferWindows, ExportWritesSmallJpegs) {
    TESSARON_REQUIRE_SAMPLES();
    Fixture f;
    f.h.app().transfers().settings().show_export = true;
    f.choose_folder();
    f.h.frame();
    f.h.click(centre_of(txt::LONG_SIDES[2]));  // 512
    f.h.frame();
    EXPECT_EQ(f.h.app().transfers().settings().export_long_side, 512u);
    f.h.click(centre_of(photos_text(txt::ACTION_EXPORT, 3)));
    ASSERT_TRUE(f.run_job());
    for (const auto& n : SAMPLES) {
        const fs::path out = f.dest / n;  // same stem, ".jpg"
        ASSERT_TRUE(fs::exists(out)) << n;
        const auto decoded = decoder::decode_photo(out, false);
        ASSERT_TRUE(decoded.ok()) << n;
        EXPECT_LE(std::max(decoded.value().width, decoded.value().height), 512u) << n;
    }
    EXPECT_FALSE(fs::exists(f.dest / ".tessaron.json"));
}

// The mean of each channel over a region of a picture (x0, y0 and the size in pixels).
std::array<double, 3> channel_means(const decoder::DecodedImage& image, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
    std::array<double, 3> sum{};
    for (uint32_t y = y0; y < y0 + h; ++y)
        for (uint32_t x = x0; x < x0 + w; ++x)
            for (int c = 0; c < 3; ++c) sum[c] += image.pixels[(size_t{y} * image.width + x) * image.channels + c];
    for (double& v : sum) v /= double(w) * h;
    return sum;
}

bool has_gps_directory(const fs::path& file) {
    const auto bytes = testkit::read_file(file);
    const auto exif = tessaron::exif::parse_exif(bytes);
    return exif && exif->find(tessaron::exif::Ifd::Ifd0, 0x8825) != nullptr;
}

// The export window's choices reach the job: checked at first, "Appliquer les réglages et le
// recadrage" exports the photo as the loupe shows it, cropped and brightened (the catalog's values,
// not yet on disk); unchecked, the original pixels, which the grey note then says. The GPS box is
// off at first and keeps the position once checked. The name template's preview shows the name
// the file gets.
TEST(TransferWindows, ExportCarriesEachPhotosEditsUnlessTheBoxIsUnchecked) {
    TESSARON_REQUIRE_SAMPLES();
    Fixture f({"DSCN0010.jpg"});  // 640 × 480, with a GPS position
    const std::string photo = f.path_of("DSCN0010.jpg");
    AdjustParams brighter;
    brighter.brightness = 1.0f;
    f.h.app().set_adjustments(photo, brighter);
    PhotoAppTestAccess::set_crop(f.h.app(), photo, CropRect{0.5f, 0.25f, 1.0f, 0.75f});  // the right half's middle
    TransferSettings& s = f.h.app().transfers().settings();
    EXPECT_TRUE(s.export_apply_edits);
    EXPECT_FALSE(s.export_include_gps);
    EXPECT_EQ(s.export_name_template, "{filename}");
    s.export_name_template = "web_{filename}";
    s.show_export = true;
    f.choose_folder();
    f.h.frame();
    EXPECT_TRUE(f.h.drew(std::string(txt::EXPORT_APPLY_EDITS)));
    EXPECT_TRUE(f.h.drew(std::string(txt::EXPORT_INCLUDE_GPS)));
    EXPECT_TRUE(f.h.drew("web_DSCN0010.jpg")) << "the name preview";
    EXPECT_FALSE(f.h.drew(std::string(txt::EXPORT_NOTE))) << "the edits are applied: no original-pixels note";
    f.h.click(centre_of(photos_text(txt::ACTION_EXPORT, 1)));
    ASSERT_TRUE(f.run_job());

    const auto source = decoder::decode_photo(photo, true);
    ASSERT_TRUE(source.ok());
    const auto edited = decoder::decode_photo(f.dest / "web_DSCN0010.jpg", true);
    ASSERT_TRUE(edited.ok());
    ASSERT_EQ(edited->width, 320u);
    ASSERT_EQ(edited->height, 240u);
    const auto crop_before = channel_means(*source, 320, 120, 320, 240);
    const auto crop_after = channel_means(*edited, 0, 0, 320, 240);
    for (int c = 0; c < 3; ++c) EXPECT_GT(crop_after[c], crop_before[c] + 20) << "channel " << c << " brightened";
    EXPECT_FALSE(has_gps_directory(f.dest / "web_DSCN0010.jpg"));

    // Unchecked (and the GPS box checked): the whole, unadjusted picture.
    f.h.click(centre_of(txt::EXPORT_APPLY_EDITS));
    f.h.frame();
    f.h.click(centre_of(txt::EXPORT_INCLUDE_GPS));
    f.h.frame();
    EXPECT_FALSE(s.export_apply_edits);
    EXPECT_TRUE(s.export_include_gps);
    EXPECT_TRUE(f.h.drew(std::string(txt::EXPORT_NOTE)));
    f.h.click(centre_of(photos_text(txt::ACTION_EXPORT, 1)));
    ASSERT_TRUE(f.run_job());
    const auto plain = decoder::decode_photo(f.dest / "web_DSCN0010 (1).jpg", true);
    ASSERT_TRUE(plain.ok());
    ASSERT_EQ(plain->width, 640u);
    ASSERT_EQ(plain->height, 480u);
    const auto whole_before = channel_means(*source, 0, 0, 640, 480);
    const auto whole_after = channel_means(*plain, 0, 0, 640, 480);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(whole_after[c], whole_before[c], 1.5) << "channel " << c;
    EXPECT_TRUE(has_gps_directory(f.dest / "web_DSCN0010 (1).jpg"));
}

// Closing the window while a move runs: the job is cancelled and waited for, and every photo is
// either still in the folder or in the destination with its record.
TEST(TransferWindows, ClosingDuringAMoveLosesNoRecord) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir src, dest;
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%d.jpg", 100 + i);
        names.emplace_back(name);
        fs::copy_file(testkit::samples_dir() / "jpeg" / "DSCN0010.jpg", src / names.back());
    }
    {
        Harness h;
        h.app().open_folder(src.path().string());
        ASSERT_TRUE(h.run_until([&] { return !h.app().folder().sidecars_loading; }));
        for (const auto& n : names) h.edit_record((src / n).string(), [](ImageMeta& m) { m.stars = 3; });
        h.app().transfers().settings().move = true;
        h.app().transfers().settings().destination = dest.path().string();
        h.app().transfers().start_copy_move();
        ASSERT_TRUE(h.app().transfers().status().running);
        h.frame();
        EXPECT_TRUE(h.app().on_exit().empty());
    }
    const auto left = names_in(src.path());
    const auto moved = recorded_photos(dest.path());
    size_t in_dest = 0;
    for (const auto& n : names) {
        const bool here = std::find(left.begin(), left.end(), n) != left.end();
        const bool there = fs::exists(dest / n);
        EXPECT_NE(here, there) << n;
        if (there) {
            ++in_dest;
            EXPECT_TRUE(moved.count(n)) << n << " moved without its record";
        }
    }
    EXPECT_LT(in_dest, names.size()) << "the job was cancelled";
    // The photos that stayed keep their records; the moved ones left the folder's sidecar.
    const auto kept = recorded_photos(src.path());
    for (const auto& n : names) EXPECT_EQ(kept.count(n) > 0, fs::exists(src / n)) << n;
}

TEST(TransferWindows, ANewCardOpensTheIngestWindowAndIngestOpensTheFolder) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir media, archive, present;
    fs::create_directories(media / "A_CARD" / "DCIM");
    Harness h;
    h.app().transfers().watch_memory_cards(std::vector<fs::path>{media.path()}, std::chrono::milliseconds(20));
    ASSERT_TRUE(h.run_until([&] { return h.app().transfers().status().cards_seen; }));
    h.frame();
    EXPECT_FALSE(h.app().transfers().settings().show_ingest) << "a card present at start opens nothing";
    ASSERT_EQ(h.app().transfers().status().cards.size(), 1u);

    // The card is filled beside the mount root and appears there whole, as a mount does.
    TempDir staging;
    fs::create_directories(staging / "NEW_CARD" / "DCIM" / "101CANON");
    fs::create_directories(staging / "NEW_CARD" / "DCIM" / "100CANON");
    fs::copy_file(testkit::samples_dir() / "jpeg" / "Canon_40D.jpg", staging / "NEW_CARD/DCIM/101CANON/IMG_0001.jpg");
    fs::copy_file(testkit::samples_dir() / "jpeg" / "Canon_40D.jpg", staging / "NEW_CARD/DCIM/100CANON/IMG_9999.jpg");
    fs::rename(staging / "NEW_CARD", media / "NEW_CARD");
    const fs::path dcim = media / "NEW_CARD" / "DCIM";
    ASSERT_TRUE(h.run_until([&] { return h.app().transfers().settings().show_ingest && !h.app().transfers().status().ingest_scanning; }));
    EXPECT_EQ(h.app().transfers().settings().ingest_source, dcim.string());
    EXPECT_EQ(h.app().transfers().status().ingest_files,
              (std::vector<std::string>{(dcim / "100CANON" / "IMG_9999.jpg").string(),
                                        (dcim / "101CANON" / "IMG_0001.jpg").string()}));
    h.frame();
    h.frame();
    EXPECT_TRUE(h.drew("Carte NEW_CARD"));
    EXPECT_TRUE(h.drew("2" + std::string(txt::FOUND_END)));

    // A backup into the destination itself is refused.
    h.app().transfers().settings().ingest_destination = archive.path().string();
    h.app().transfers().settings().ingest_backup = true;
    h.app().transfers().settings().ingest_backup_destination = archive.path().string();
    h.frame();
    EXPECT_TRUE(h.drew(BACKUP_IS_DESTINATION));
    h.click(centre_of(photos_text(txt::ACTION_INGEST, 2)));
    EXPECT_FALSE(h.app().transfers().status().running);

    h.app().transfers().settings().ingest_backup = false;
    h.app().transfers().settings().ingest_folder_template = "{year}/{month}";
    h.app().transfers().settings().ingest_name_template = "{seq:3}_{filename}";
    h.frame();
    h.click(centre_of(photos_text(txt::ACTION_INGEST, 2)));
    ASSERT_TRUE(h.run_until([&] { return !h.app().transfers().status().running; }));
    EXPECT_TRUE(h.app().transfers().status().errors.empty());
    // Canon_40D.jpg was taken in May 2008.
    const fs::path month = archive / "2008" / "05";
    EXPECT_EQ(names_in(month), (std::vector<std::string>{"001_IMG_9999.jpg", "002_IMG_0001.jpg"}));
    EXPECT_EQ(h.app().folder().path, month.string()) << "the new folder is opened";
    EXPECT_FALSE(h.app().transfers().status().last_ingest_folder);

    // The card removed: the list follows and nothing else happens.
    fs::remove_all(media / "NEW_CARD");
    ASSERT_TRUE(h.run_until([&] { return h.app().transfers().status().cards.size() == 1; }));
}

TEST(TransferWindows, CancelStopsTheIngestAndItsFinalMessageEndsIt) {
    TESSARON_REQUIRE_SAMPLES();
    TempDir card, archive;
    const size_t count = 200;
    for (size_t i = 0; i < count; ++i)
        fs::copy_file(testkit::samples_dir() / "jpeg" / "Canon_40D.jpg", card / ("IMG_" + std::to_string(1000 + i) + ".jpg"));
    Harness h;
    h.app().transfers().settings().show_ingest = true;
    h.app().transfers().select_ingest_source(card.path().string());
    ASSERT_TRUE(h.run_until([&] { return !h.app().transfers().status().ingest_scanning; }));
    ASSERT_EQ(h.app().transfers().status().ingest_files.size(), count);
    h.app().transfers().settings().ingest_destination = archive.path().string();
    h.app().transfers().settings().ingest_folder_template = "";
    h.frame();
    h.click(centre_of(photos_text(txt::ACTION_INGEST, count)));
    ASSERT_TRUE(h.app().transfers().status().running);
    // At once: a click on "Annuler" needs frames during which a fast disk copies everything.
    h.app().transfers().cancel();
    h.frame();
    EXPECT_TRUE(h.drew(std::string(txt::CANCEL)));
    ASSERT_TRUE(h.run_until([&] { return !h.app().transfers().status().running; }));
    const size_t copied = names_in(archive.path()).size();
    EXPECT_LT(copied, count);
    EXPECT_EQ(h.app().transfers().status().done, copied) << "every file copied was reported, and no other";
    EXPECT_TRUE(h.app().transfers().status().errors.empty());
    // Cancelling is not an error: the folder of the files copied opens as after a whole ingest.
    if (copied > 0) {
        EXPECT_EQ(h.app().folder().path, archive.path().string());
    }
}
