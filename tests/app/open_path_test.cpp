// Opening what the command line or a drop names, and the recent folders of the sidebar.
#include <gtest/gtest.h>

#include <fstream>

#include "app/ui/draw.h"
#include "app/ui/palette.h"
#include "catalog/recent_folders.h"
#include "harness.h"
#include "testkit.h"

using namespace harness;
using testkit::TempDir;
namespace fs = std::filesystem;

namespace {

// A folder of empty files named like photos (no decoding is needed to list them).
fs::path folder_of(const fs::path& root, const std::string& name, const std::vector<std::string>& files) {
    const fs::path dir = root / name;
    fs::create_directories(dir);
    for (const auto& f : files) std::ofstream(dir / f) << "";
    return dir;
}

// Services whose recent list lives in `file`, jobs run at once.
std::function<void(AppServices&)> with_recent_file(const fs::path& file) {
    return [file](AppServices& s) { s.recent_folders_file = file; };
}

const ui::TextLog::Placement* placed(const std::string& text) { return ui::text_log().find(text); }

}  // namespace

TEST(OpenPath, FolderPhotoAndFailures) {
    TempDir root;
    const fs::path a = folder_of(root.path(), "Séance", {"a.jpg", "b.jpg", "c.jpg", "notes.txt"});
    struct Case {
        const char* what;
        std::string given;
        std::optional<std::string> folder;  // none: nothing opens
        std::optional<size_t> selection;
        std::string error;
    };
    const Case cases[] = {
        {"a folder", a.string(), a.string(), 0, ""},
        {"a folder with a trailing slash", a.string() + "/", a.string(), 0, ""},
        {"a photo: its folder, that photo selected", (a / "b.jpg").string(), a.string(), 1, ""},
        {"a missing path", (a / "zz.jpg").string(), std::nullopt, std::nullopt, "Introuvable : " + (a / "zz.jpg").string()},
        {"a file that is no photo", (a / "notes.txt").string(), std::nullopt, std::nullopt,
         "Ni un dossier ni une photo : " + (a / "notes.txt").string()},
    };
    for (const Case& c : cases) {
        Harness h;
        h.app().open_path(c.given);
        h.frame();
        EXPECT_EQ(h.app().folder().path, c.folder) << c.what;
        EXPECT_EQ(h.app().nav().selection, c.selection) << c.what;
        EXPECT_EQ(h.app().open_error(), c.error) << c.what;
        if (!c.error.empty()) {
            const auto* p = placed(c.error);
            ASSERT_NE(p, nullptr) << c.what << ": the reason shows in the status bar";
            EXPECT_GT(p->min.y, 900 - 28) << c.what;
            EXPECT_TRUE(h.drew("Aucun dossier")) << c.what << ": the program starts empty";
        }
    }
}

TEST(OpenPath, RelativePathsAndDrops) {
    TempDir root;
    const fs::path a = folder_of(root.path(), "A", {"x.jpg", "y.jpg"});
    const fs::path b = folder_of(root.path(), "B", {"p.jpg", "q.jpg"});
    const fs::path before = fs::current_path();
    fs::current_path(a);
    Harness h;
    h.app().open_path("y.jpg");
    fs::current_path(before);
    EXPECT_EQ(h.app().folder().path, a.string());
    EXPECT_EQ(h.app().current_photo(), (a / "y.jpg").string());
    // A drop of several things opens the first, as a photo or a folder.
    FrameInput drop;
    h.app().open_path("/no/such/place");
    EXPECT_FALSE(h.app().open_error().empty());
    ImGui::NewFrame();
    drop.dropped = {(b / "q.jpg").string(), a.string()};
    h.app().update(drop);
    ImGui::Render();
    EXPECT_EQ(h.app().folder().path, b.string());
    EXPECT_EQ(h.app().current_photo(), (b / "q.jpg").string());
    EXPECT_TRUE(h.app().open_error().empty()) << "a folder that opens clears the reason";
}

TEST(RecentFolders, RememberedAcrossRunsGreyedWhenVanishedAndRemovable) {
    TempDir root;
    const fs::path file = root / "state" / "recent-folders";
    const fs::path a = folder_of(root.path(), "Mariage", {"a.jpg"});
    const fs::path b = folder_of(root.path(), "Portraits", {"b.jpg"});
    {
        Harness h(with_recent_file(file), /*inline_jobs=*/true);
        h.frame();
        h.app().open_folder(a.string());
        h.app().open_folder(b.string());
        h.frame();
    }
    EXPECT_EQ(load_recent_folders(file), (std::vector<std::string>{b.string(), a.string()}));
    fs::remove_all(a);
    {
        Harness h(with_recent_file(file), /*inline_jobs=*/true);
        h.frame();
        h.frame();
        ASSERT_TRUE(h.app().recent_folders().loaded);
        // No folder open: both are listed under "Ouvrir un dossier…", the vanished one greyed
        // with its cross.
        const auto* portraits = placed("Portraits");
        const auto* mariage = placed("Mariage");
        ASSERT_TRUE(portraits && mariage);
        EXPECT_EQ(portraits->color, ui::color::SECONDARY);
        EXPECT_EQ(mariage->color, ui::color::HINT);
        EXPECT_LT(portraits->min.y, mariage->min.y) << "most recent first";
        // A click on the vanished one opens nothing; its cross removes it.
        const ImVec2 row(mariage->min.x + 20, (mariage->min.y + mariage->max.y) / 2);
        h.click(row);
        EXPECT_FALSE(h.app().folder().path);
        h.click(ImVec2(260 - 8 - 16, row.y));
        EXPECT_EQ(h.app().recent_folders().paths, (std::vector<std::string>{b.string()}));
        h.frame();
        EXPECT_FALSE(placed("Mariage"));
        // A click on the other opens it; the open folder is not listed again below itself.
        h.click(ImVec2(portraits->min.x + 20, (portraits->min.y + portraits->max.y) / 2));
        EXPECT_EQ(h.app().folder().path, b.string());
        h.frame();
        EXPECT_EQ(std::count(h.texts().begin(), h.texts().end(), "Portraits"), 2) << "the breadcrumb and the folder row";
    }
    EXPECT_EQ(load_recent_folders(file), (std::vector<std::string>{b.string()}));
}

TEST(RecentFolders, FoldersOpenedBeforeTheListArrivesComeFirst) {
    TempDir root;
    const fs::path file = root / "recent-folders";
    const fs::path a = folder_of(root.path(), "A", {"a.jpg"});
    const fs::path b = folder_of(root.path(), "B", {"b.jpg"});
    ASSERT_TRUE(save_recent_folders(file, {a.string()}).ok());
    // The pool is held back until the folder is open: the list arrives after it.
    std::vector<std::function<void()>> held;
    Harness h([&](AppServices& s) {
        s.recent_folders_file = file;
        s.run_in_pool = [&](std::function<void()> job) { held.push_back(std::move(job)); };
    });
    h.app().open_folder(b.string());
    for (size_t i = 0; i < held.size(); ++i) held[i]();
    held.clear();
    h.frame();
    EXPECT_EQ(h.app().recent_folders().paths, (std::vector<std::string>{b.string(), a.string()}));
    for (size_t i = 0; i < held.size(); ++i) held[i]();
    EXPECT_EQ(load_recent_folders(file), (std::vector<std::string>{b.string(), a.string()}));
}
