// The writer and a move: told before a photo leaves, no pass writes, repairs or deletes that
// photo's sidecar, even while the photo is still in the list the writer was last given; told it
// stayed, the sidecar is the writer's again. Journals handed over go once the pass saved.
#include <gtest/gtest.h>

#include "store/sidecar_saver.h"
#include "testkit.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

SidecarChanges stars(const std::string& photo, uint8_t n) {
    SidecarChanges c;
    ImageMeta m;
    m.stars = n;
    c.metas.emplace_back(photo, m);
    return c;
}

TEST(SidecarSaverLeaving, NothingIsWrittenBesideAPhotoThatLeft) {
    testkit::TempDir dir, away;
    for (const char* n : {"a.jpg", "b.jpg"}) testkit::write_text(dir / n, n);
    const std::string a = (dir / "a.jpg").string(), b = (dir / "b.jpg").string();
    auto [tx, rx] = make_channel<SaverStatus>();
    SidecarSaver saver(tx);
    auto state = std::make_unique<SidecarFolderState>();
    state->folder = dir.path().string();
    state->photos = {a, b};
    saver.open_folder(std::move(state));
    saver.submit(stars(a, 3));
    saver.submit(stars(b, 2));
    ASSERT_TRUE(saver.flush_and_wait());
    ASSERT_TRUE(fs::exists(dir / "a.xmp"));

    // A move takes a.jpg and its sidecar away; the writer still lists it (the frame loop has not
    // handed the new list over yet) when a hand-over asks it to look at a's sidecar again (as an
    // AI description or a twin's change does) and another decision starts a pass.
    saver.photos_leaving({a});
    fs::rename(dir / "a.jpg", away / "a.jpg");
    fs::rename(dir / "a.xmp", away / "a.xmp");
    SidecarChanges again = stars(b, 4);
    again.xmp_changed_elsewhere.push_back(a);
    saver.submit(std::move(again));
    ASSERT_TRUE(saver.flush_and_wait());
    EXPECT_FALSE(fs::exists(dir / "a.xmp")) << "a sidecar written beside a photo that left";
    EXPECT_TRUE(load_sidecar(dir.path()).entries.count(a)) << "the record stays until the move hands it over";

    // The move failed and brought it back: its sidecar is looked after again.
    fs::rename(away / "a.jpg", dir / "a.jpg");
    fs::rename(away / "a.xmp", dir / "a.xmp");
    saver.photos_stayed({a});
    saver.submit(stars(a, 5));
    ASSERT_TRUE(saver.flush_and_wait());
    EXPECT_NE(testkit::read_text(dir / "a.xmp").find("xmp:Rating=\"5\""), std::string::npos)
        << testkit::read_text(dir / "a.xmp");

    // A journal handed over goes once the pass with those changes has saved.
    testkit::write_text(dir / ".tessaron-rename.json", "{}");
    SidecarChanges done = stars(b, 1);
    done.journals_done.push_back((dir / ".tessaron-rename.json").string());
    saver.submit(std::move(done));
    ASSERT_TRUE(saver.flush_and_wait());
    EXPECT_FALSE(fs::exists(dir / ".tessaron-rename.json"));
}

}  // namespace
}  // namespace tessaron
