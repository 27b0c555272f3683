// The sidecar writer thread, on a real thread and real files: decisions reach the disk on its
// own timer, a failure is reported (never as saved) and retried, an exit flushes, and a kill at
// any instant leaves every file whole.
#include "store/sidecar_saver.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <pugixml.hpp>
#include <random>
#include <thread>

#include "testkit.h"
#include "platform/atomic_file.h"
#include "store/folder_loader.h"
#include "xmp/xmp_document.h"
#include "xmp/xmp_import.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::unique_ptr<SidecarFolderState> empty_folder(const fs::path& dir, const std::vector<std::string>& names) {
    auto state = std::make_unique<SidecarFolderState>();
    state->folder = dir.string();
    for (const auto& n : names) state->photos.push_back((dir / n).string());
    return state;
}

SidecarChanges stars(const std::string& photo, uint8_t n) {
    SidecarChanges c;
    ImageMeta m;
    m.stars = n;
    c.metas.emplace_back(photo, m);
    return c;
}

// Stars of a photo as both sidecars say them now (none: not there or not readable).
std::optional<int> json_stars(const fs::path& dir, const std::string& photo) {
    const auto loaded = load_sidecar(dir);
    const auto it = loaded.entries.find(photo);
    if (loaded.unreadable || it == loaded.entries.end()) return std::nullopt;
    return it->second.stars;
}
std::optional<int> xmp_stars(const fs::path& sidecar) {
    std::error_code ec;
    if (!fs::exists(sidecar, ec)) return std::nullopt;
    const auto v = read_xmp_values(testkit::read_text(sidecar));
    if (!v.rating) return std::nullopt;
    return *v.rating;
}

// Polls until `done` holds or `limit` passes; true when it held.
template <class F>
bool within(std::chrono::milliseconds limit, F done) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Takes statuses until one matches, at most `limit`.
template <class F>
std::optional<SaverStatus> status_where(Receiver<SaverStatus>& rx, std::chrono::milliseconds limit, F match) {
    std::optional<SaverStatus> found;
    within(limit, [&] {
        for (auto r = rx.try_recv(); r.status == RecvStatus::Value; r = rx.try_recv())
            if (match(*r.value)) found = std::move(*r.value);
        return found.has_value();
    });
    return found;
}

TEST(SidecarSaver, ThreeThenFourAPartBothReachTheDiskWithoutFurtherCalls) {
    testkit::TempDir dir;
    auto [tx, rx] = make_channel<SaverStatus>();
    SidecarSaver saver(tx);
    saver.open_folder(empty_folder(dir.path(), {"a.jpg"}));
    const std::string photo = (dir / "a.jpg").string();
    // The bounds are what a loaded two-core machine meets; how fast it really is, the benchmark
    // says (tessaron-bench sidecars).
    saver.submit(stars(photo, 3));
    const bool three = within(std::chrono::milliseconds(5000), [&] {
        return json_stars(dir.path(), photo) == 3 && xmp_stars(dir / "a.xmp") == 3;
    });
    EXPECT_TRUE(three) << "the first change did not reach the disk without a further call";
    saver.submit(stars(photo, 4));
    // Nobody calls the saver again: its own timer must write the 4, although a pass has just run.
    EXPECT_TRUE(within(std::chrono::milliseconds(5000), [&] {
        return json_stars(dir.path(), photo) == 4 && xmp_stars(dir / "a.xmp") == 4;
    }));
    const auto saved = status_where(rx, std::chrono::milliseconds(5000),
                                    [](const SaverStatus& s) { return s.covers == 3; });
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->state, SaverStatus::State::saved);
}

TEST(SidecarSaver, DestroyingItFlushesEverything) {
    testkit::TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("IMG_" + std::to_string(i) + ".JPG");
    {
        auto [tx, rx] = make_channel<SaverStatus>();
        SidecarSaver saver(tx);
        saver.open_folder(empty_folder(dir.path(), names));
        for (int i = 0; i < 200; ++i) saver.submit(stars((dir / names[i]).string(), static_cast<uint8_t>(1 + i % 5)));
    }  // the exit step: no wait, no further call
    for (int i = 0; i < 200; ++i) {
        const std::string photo = (dir / names[i]).string();
        EXPECT_EQ(json_stars(dir.path(), photo), 1 + i % 5) << names[i];
        EXPECT_EQ(xmp_stars(fs::path(photo).replace_extension(".xmp")), 1 + i % 5) << names[i];
    }
}

// A folder whose XMP sidecars are all missing takes a long first pass (one durable write per
// photo); a decision made meanwhile does not wait for its end to reach .tessaron.json.
TEST(SidecarSaver, ALongXmpPassGivesWayToNewDecisions) {
    testkit::TempDir dir;
    std::vector<std::string> names;
    auto state = std::make_unique<SidecarFolderState>();
    state->folder = dir.path().string();
    for (int i = 0; i < 400; ++i) {
        names.push_back("IMG_" + std::to_string(i) + ".JPG");
        state->photos.push_back((dir / names.back()).string());
        state->metas[state->photos.back()].stars = 1;  // loaded, with no XMP sidecar on disk yet
    }
    auto [tx, rx] = make_channel<SaverStatus>();
    SidecarSaver saver(tx);
    saver.open_folder(std::move(state));
    saver.submit(stars((dir / names[0]).string(), 2));  // starts the full pass
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string last = (dir / names.back()).string();
    saver.submit(stars(last, 5));
    const auto start = Clock::now();
    ASSERT_TRUE(within(std::chrono::milliseconds(3000), [&] { return json_stars(dir.path(), last) == 5; }));
    const auto took = Clock::now() - start;
    // Not the end of the pass: most sidecars are still to be written.
    size_t sidecars = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) sidecars += e.path().extension() == ".xmp";
    EXPECT_LT(sidecars, names.size()) << "the decision waited for the whole pass ("
                                      << std::chrono::duration<double>(took).count() << " s)";
    EXPECT_TRUE(saver.flush_and_wait(std::chrono::seconds(60)));
    EXPECT_EQ(xmp_stars(dir / "IMG_399.xmp"), 5);
    EXPECT_EQ(xmp_stars(dir / "IMG_0.xmp"), 2);
}

// Root writes through permission bits, so the folder is a read-only mount.
TEST(SidecarSaver, ReadOnlyFolderKeepsTheDecisionsReportsThemAndRetries) {
    testkit::ReadOnlyMount ro;
    if (!ro.ok()) GTEST_SKIP() << ro.why();
    ASSERT_TRUE(ro.set_read_only(true));
    auto [tx, rx] = make_channel<SaverStatus>();
    SidecarSaver saver(tx);
    saver.open_folder(empty_folder(ro.path(), {"a.jpg", "b.jpg"}));
    const std::string a = (ro / "a.jpg").string(), b = (ro / "b.jpg").string();
    saver.submit(stars(a, 5));
    saver.submit(stars(b, 2));
    EXPECT_FALSE(saver.flush_and_wait());
    const SaverStatus failed = saver.last_status();
    EXPECT_EQ(failed.state, SaverStatus::State::failed);
    EXPECT_NE(failed.error.find("Read-only file system"), std::string::npos) << failed.error;
    EXPECT_EQ(failed.unsaved, (std::vector<std::string>{a, b}));
    EXPECT_TRUE(status_where(rx, std::chrono::milliseconds(100),
                             [](const SaverStatus& s) { return s.state == SaverStatus::State::failed; }));

    // Writable again: the next retry succeeds without anyone asking.
    ASSERT_TRUE(ro.set_read_only(false));
    const auto saved = status_where(rx, std::chrono::milliseconds(5000),
                                    [](const SaverStatus& s) { return s.state == SaverStatus::State::saved; });
    ASSERT_TRUE(saved) << "no retry";
    EXPECT_TRUE(saved->unsaved.empty());
    EXPECT_EQ(json_stars(ro.path(), a), 5);
    EXPECT_EQ(xmp_stars(ro / "b.xmp"), 2);
}

// Changes go to the folder that was open when they were handed over, even when the next folder's
// opening reaches the thread in the same wake-up; a status is sent for each, and the wake-up
// callback runs after it.
TEST(SidecarSaver, ChangesBelongToTheFolderOpenWhenTheyWereMade) {
    testkit::TempDir first, second;
    std::atomic<int> wakes{0};
    auto [tx, rx] = make_channel<SaverStatus>();
    SidecarSaver saver(tx, [&] { ++wakes; });
    saver.open_folder(empty_folder(first.path(), {"a.jpg"}));
    const std::string a = (first / "a.jpg").string(), b = (second / "b.jpg").string();
    saver.submit(stars(a, 4));
    saver.open_folder(empty_folder(second.path(), {"b.jpg"}));
    saver.submit(stars(b, 2));
    ASSERT_TRUE(saver.flush_and_wait());
    EXPECT_EQ(json_stars(first.path(), a), 4);
    EXPECT_EQ(json_stars(second.path(), b), 2);
    EXPECT_FALSE(json_stars(second.path(), a)) << "a change of the first folder was written into the second";
    EXPECT_GE(wakes.load(), 1);
}

// A folder left while its writes fail: the decisions are not on disk, and every later status
// says so, whatever happens in the next folder.
TEST(SidecarSaver, AFolderLeftWhileFailingStaysReported) {
    testkit::ReadOnlyMount ro;
    if (!ro.ok()) GTEST_SKIP() << ro.why();
    ASSERT_TRUE(ro.set_read_only(true));
    testkit::TempDir next;
    auto [tx, rx] = make_channel<SaverStatus>();
    SidecarSaver saver(tx);
    saver.open_folder(empty_folder(ro.path(), {"a.jpg"}));
    const std::string a = (ro / "a.jpg").string();
    saver.submit(stars(a, 5));
    saver.open_folder(empty_folder(next.path(), {"b.jpg"}));
    EXPECT_FALSE(saver.flush_and_wait()) << "the lost decision was reported as saved";
    SaverStatus s = saver.last_status();
    ASSERT_EQ(s.left_behind.size(), 1u);
    EXPECT_EQ(s.left_behind[0].folder, ro.path().string());
    EXPECT_EQ(s.left_behind[0].unsaved, std::vector<std::string>{a});
    saver.submit(stars((next / "b.jpg").string(), 1));
    EXPECT_FALSE(saver.flush_and_wait());
    s = saver.last_status();
    EXPECT_EQ(s.state, SaverStatus::State::saved);
    EXPECT_EQ(s.left_behind.size(), 1u);
    EXPECT_FALSE(s.all_saved());
}

// A writer killed at any instant leaves .tessaron.json and every XMP sidecar either as they were
// or complete, never torn.
TEST(SidecarSaver, KilledWhileWritingNeverLeavesATornFile) {
    testkit::TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back("IMG_" + std::to_string(i) + ".JPG");
    std::mt19937 rng(11);
    size_t checked = 0;
    for (int round = 0; round < 8; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto [tx, rx] = make_channel<SaverStatus>();
            SidecarSaver saver(tx);
            saver.open_folder(empty_folder(dir.path(), names));
            for (int n = 0;; ++n) {
                SidecarChanges c;
                for (int i = 0; i < 30; ++i) {
                    ImageMeta m;
                    m.stars = static_cast<uint8_t>(1 + (n + i) % 5);
                    m.iptc = IptcData{};
                    m.iptc->caption.assign(20000, static_cast<char>('a' + n % 26));
                    c.metas.emplace_back((dir / names[i]).string(), m);
                }
                saver.submit(std::move(c));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + rng() % 400));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (fs::exists(dir / ".tessaron.json")) {
            const auto loaded = load_sidecar(dir.path());
            EXPECT_FALSE(loaded.needs_backup()) << "round " << round;
            EXPECT_EQ(loaded.entries.size(), 30u) << "round " << round;
            ++checked;
        }
        for (const auto& e : fs::directory_iterator(dir.path())) {
            if (e.path().extension() != ".xmp") continue;
            const std::string text = testkit::read_text(e.path());
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_buffer(text.data(), text.size())) << e.path() << " round " << round;
            EXPECT_EQ(read_xmp_values(text).iptc.caption.size(), 20000u) << e.path();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0u);
}

// A folder read as an opening does, with an empty photo file per name.
std::unique_ptr<SidecarFolderState> read_folder(const fs::path& dir, const std::vector<std::string>& names) {
    std::vector<std::string> photos;
    for (const auto& n : names) {
        photos.push_back((dir / n).string());
        if (!fs::exists(photos.back())) testkit::write_text(photos.back(), "");
    }
    return load_folder_sidecars(dir.string(), photos).for_saver;
}

SidecarChanges record(const std::string& photo, const ImageMeta& m, uint64_t outside_seen = 0) {
    SidecarChanges c;
    c.metas.emplace_back(photo, m);
    c.adjusts.emplace_back(photo, std::nullopt);
    c.crops.emplace_back(photo, std::nullopt);
    c.outside_seen = outside_seen;
    return c;
}

const SaverStatus::OutsideRecord* outside_record(const SaverStatus& s, const std::string& photo) {
    for (const auto& o : s.outside)
        if (o.photo == photo) return &o;
    return nullptr;
}

// Another editor changes a sidecar and another writer .tessaron.json between two passes: the
// next pass merges both, writes the merged records and tells the GUI what it took.
TEST(SidecarSaver, SidecarsChangedOnDiskBetweenTwoPassesAreMergedAndShown) {
    testkit::TempDir dir;
    auto [tx, rx] = make_channel<SaverStatus>();
    SidecarSaver saver(tx);
    saver.open_folder(read_folder(dir.path(), {"a.jpg", "b.jpg", "c.jpg"}));
    const std::string a = (dir / "a.jpg").string(), b = (dir / "b.jpg").string(), c = (dir / "c.jpg").string();
    saver.submit(stars(a, 2));
    ASSERT_TRUE(saver.flush_and_wait());

    // Outside: a's sidecar now says 4 stars and Green; .tessaron.json gains c with 5 stars.
    ImageMeta theirs = ImageMeta{};
    theirs.stars = 4;
    theirs.color = ColorLabel::Green;
    testkit::write_text(dir / "a.xmp", build_xmp_document("a.jpg", theirs, {}, std::nullopt));
    MetaMap json = load_sidecar(dir.path()).entries;
    json[c].stars = 5;
    ASSERT_TRUE(save_sidecar(dir.path(), json).ok());

    saver.submit(stars(b, 3));
    const auto shown = status_where(rx, std::chrono::milliseconds(3000),
                                    [&](const SaverStatus& s) { return outside_record(s, a) && outside_record(s, c); });
    ASSERT_TRUE(shown);
    EXPECT_EQ(outside_record(*shown, a)->meta->stars, 4);
    EXPECT_EQ(outside_record(*shown, a)->meta->color, ColorLabel::Green);
    EXPECT_EQ(outside_record(*shown, c)->meta->stars, 5);
    EXPECT_EQ(outside_record(*shown, b), nullptr);  // this writer's own change is not news
    ASSERT_TRUE(saver.flush_and_wait());
    EXPECT_EQ(json_stars(dir.path(), a), 4);
    EXPECT_EQ(json_stars(dir.path(), b), 3);
    EXPECT_EQ(json_stars(dir.path(), c), 5);
    EXPECT_EQ(load_sidecar(dir.path()).entries.at(a).color, ColorLabel::Green);
    EXPECT_EQ(xmp_stars(dir / "b.xmp"), 3);

    // A record the GUI made before it saw those values keeps them but for what the user changed.
    ImageMeta stale = stars(a, 2).metas[0].second.value();
    stale.tagged = true;
    saver.submit(record(a, stale, /*outside_seen=*/0));
    ASSERT_TRUE(saver.flush_and_wait());
    auto now = load_sidecar(dir.path()).entries.at(a);
    EXPECT_EQ(now.stars, 4);
    EXPECT_TRUE(now.tagged);
    // Once the GUI has seen them, its records count whole again.
    saver.submit(record(a, stars(a, 1).metas[0].second.value(), shown->outside_seq));
    ASSERT_TRUE(saver.flush_and_wait());
    now = load_sidecar(dir.path()).entries.at(a);
    EXPECT_EQ(now.stars, 1);
    EXPECT_FALSE(now.color.has_value());

    // With nothing handed over, another writer's change still shows within a few seconds, and
    // is not written back (two windows would otherwise answer each other for ever).
    json = load_sidecar(dir.path()).entries;
    json[c].stars = 2;
    ASSERT_TRUE(save_sidecar(dir.path(), json).ok());
    const auto stamp = content_stamp(dir / ".tessaron.json");
    const auto watched = status_where(rx, std::chrono::milliseconds(5000), [&](const SaverStatus& s) {
        const auto* o = outside_record(s, c);
        return o && o->meta && o->meta->stars == 2;
    });
    EXPECT_TRUE(watched);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // two looks at the file
    EXPECT_EQ(content_stamp(dir / ".tessaron.json"), stamp);
}

// Two windows on one folder, each making 50 decisions on its own photos while the other writes:
// all 100 end on disk, in .tessaron.json and in the XMP sidecars.
TEST(SidecarSaver, TwoWritersOnOneFolderLoseNothing) {
    testkit::TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) names.push_back(std::to_string(1000 + i) + ".jpg");
    auto [tx1, rx1] = make_channel<SaverStatus>();
    auto [tx2, rx2] = make_channel<SaverStatus>();
    SidecarSaver one(tx1), two(tx2);
    one.open_folder(read_folder(dir.path(), names));
    two.open_folder(read_folder(dir.path(), names));
    auto stars_of = [](int i) { return static_cast<uint8_t>(1 + i % 5); };
    std::thread second([&] {
        for (int i = 50; i < 100; ++i) {
            two.submit(stars((dir / names[i]).string(), stars_of(i)));
            std::this_thread::sleep_for(std::chrono::milliseconds(7));
        }
    });
    for (int i = 0; i < 50; ++i) {
        one.submit(stars((dir / names[i]).string(), stars_of(i)));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    second.join();
    EXPECT_TRUE(one.flush_and_wait(std::chrono::seconds(30)));
    EXPECT_TRUE(two.flush_and_wait(std::chrono::seconds(30)));
    const auto loaded = load_sidecar(dir.path());
    for (int i = 0; i < 100; ++i) {
        const std::string photo = (dir / names[i]).string();
        const auto it = loaded.entries.find(photo);
        ASSERT_NE(it, loaded.entries.end()) << names[i];
        EXPECT_EQ(it->second.stars, stars_of(i)) << names[i];
        EXPECT_EQ(xmp_stars(fs::path(photo).replace_extension(".xmp")), stars_of(i)) << names[i];
    }
}

}  // namespace
}  // namespace tessaron
