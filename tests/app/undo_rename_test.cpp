// Undoing a batch rename in the window: the photos go back to their names, records and sidecars
// along, and come forward again with redo; refused, with the reason in the status bar and nothing
// touched, when a name to go back to was taken meanwhile or a photo is no longer where the rename
// put it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/texts.h"
#include "catalog/sidecar_store.h"
#include "harness.h"
#include "key_chords.h"
#include "photo_app_test_access.h"
#include "testkit.h"

using namespace harness;
namespace fs = std::filesystem;

namespace {

const KeyPress CTRL_Z{keys::Z, false, true};
const KeyPress CTRL_SHIFT_Z{keys::Z, true, true};


std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The photos' names in the folder sidecar, with their stars.
std::vector<std::pair<std::string, int>> recorded(const fs::path& folder) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [name, meta] : load_sidecar(folder).entries)
        if (!meta.is_empty()) out.emplace_back(fs::path(name).filename().string(), meta.stars);
    std::sort(out.begin(), out.end());
    return out;
}

struct Folder {
    testkit::TempDir dir;
    Harness h{{}, /*inline_jobs=*/true};
    Folder() {
        for (const char* n : {"a.jpg", "b.jpg"}) testkit::write_text((dir / n).string(), "not really a photo");
        h.app().open_folder(dir.path().string());
        EXPECT_TRUE(h.run_until([&] { return !h.app().folder().sidecars_loading; }));
    }
    bool settle() {
        return h.run_until([&] { return !h.app().transfers().status().renaming; }) && h.app().flush_sidecars();
    }
};

}  // namespace

TEST(UndoRename, ARenameGoesBackUnlessAnOldNameWasTaken) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> meanwhile;
        bool undone;
    };
    const Case cases[] = {
        {"nothing changed meanwhile", [](const fs::path&) {}, true},
        {"another file took an old name",
         [](const fs::path& d) { testkit::write_text((d / "a.jpg").string(), "someone else's file"); }, false},
        {"a renamed photo was moved away by another program",
         [](const fs::path& d) { fs::rename(d / "x_2.jpg", d.parent_path() / "x_2_elsewhere.jpg"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        f.h.app().select(1);
        f.h.press(keys::DIGIT_0 + 4);  // b: 4 stars, then renamed with a
        f.h.app().transfers().settings().rename_template = "x_{seq:1}";
        f.h.app().transfers().run_batch_rename();
        ASSERT_TRUE(f.settle());
        ASSERT_TRUE(fs::exists(f.dir / "x_1.jpg"));
        ASSERT_TRUE(fs::exists(f.dir / "x_2.jpg"));
        ASSERT_EQ(recorded(f.dir.path()), (std::vector<std::pair<std::string, int>>{{"x_2.jpg", 4}}));

        c.meanwhile(f.dir.path());
        const std::vector<std::string> before_undo = names_in(f.dir.path());
        keys_down(f.h, {CTRL_Z});
        ASSERT_TRUE(f.settle());
        f.h.frame();
        if (!c.undone) {
            EXPECT_EQ(names_in(f.dir.path()), before_undo) << "nothing touched";
            EXPECT_EQ(f.h.app().history_note().rfind(std::string(txt::RENAME_BACK_REFUSED), 0), 0u)
                << f.h.app().history_note();
            // The rating before the rename is still there to undo after the refusal.
            continue;
        }
        EXPECT_EQ(names_in(f.dir.path()), (std::vector<std::string>{".tessaron.json", "a.jpg", "b.jpg", "b.xmp"}));
        EXPECT_EQ(recorded(f.dir.path()), (std::vector<std::pair<std::string, int>>{{"b.jpg", 4}}));
        EXPECT_EQ(f.h.app().folder().photos,
                  (std::vector<std::string>{(f.dir / "a.jpg").string(), (f.dir / "b.jpg").string()}));
        // The rating made before the rename is undone on the photo under its old name.
        keys_down(f.h, {CTRL_Z});
        ASSERT_TRUE(f.settle());
        EXPECT_TRUE(recorded(f.dir.path()).empty());
        // Redo twice: the rating, then the rename forward again.
        keys_down(f.h, {CTRL_SHIFT_Z, CTRL_SHIFT_Z});
        ASSERT_TRUE(f.settle());
        f.h.frame();
        EXPECT_TRUE(fs::exists(f.dir / "x_1.jpg"));
        EXPECT_TRUE(fs::exists(f.dir / "x_2.jpg"));
        EXPECT_EQ(recorded(f.dir.path()), (std::vector<std::pair<std::string, int>>{{"x_2.jpg", 4}}));
    }
}

// One rename that swaps two names (a → b while b → a): each photo keeps its own record, in memory
// and in the folder's sidecar.
TEST(UndoRename, SwappedNamesKeepEachPhotosOwnRecord) {
    Folder f;
    f.h.app().select(0);
    f.h.press(keys::DIGIT_0 + 2);
    f.h.app().select(1);
    f.h.press(keys::DIGIT_0 + 5);
    ASSERT_TRUE(f.h.app().flush_sidecars());
    const fs::path a = f.dir / "a.jpg", b = f.dir / "b.jpg", t = f.dir / "t.jpg";
    fs::rename(a, t);
    fs::rename(b, a);
    fs::rename(t, b);
    RenameResult r;
    r.started = true;
    r.moved = {{a, b}, {b, a}};
    PhotoAppTestAccess::take_renames(f.h.app(), r);
    ASSERT_TRUE(f.h.app().flush_sidecars());
    EXPECT_EQ(f.h.app().edits().metas.at(b.string()).stars, 2);
    EXPECT_EQ(f.h.app().edits().metas.at(a.string()).stars, 5);
    EXPECT_EQ(recorded(f.dir.path()), (std::vector<std::pair<std::string, int>>{{"a.jpg", 5}, {"b.jpg", 2}}));
}
