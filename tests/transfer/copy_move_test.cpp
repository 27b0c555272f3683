// Copy and move jobs on real folders: numbered names, sidecars that follow (and never replace
// another photo's), twins, destination records, cancellation, and the faults a real disk or card
// produces (full, read-only, a source that vanishes, a copy cut short, a name taken meanwhile).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

#include "catalog/sidecar_store.h"
#include "transfer/destination.h"
#include "transfer/folder_checks.h"
#include "transfer/twins.h"
#include "transfer_fixture.h"

namespace tessaron {
namespace {

using test::names_in;

ImageMeta starred(uint8_t stars) {
    ImageMeta m;
    m.stars = stars;
    return m;
}

class CopyMove : public ::testing::Test {
protected:
    void SetUp() override {
        TESSARON_REQUIRE_SAMPLES();
        fs::create_directories(src);
        fs::create_directories(dst);
    }
    fs::path photo(const std::string& name, const std::string& sample = "DSCN0010.jpg") {
        test::copy_sample(src / name, sample);
        return src / name;
    }
    TransferJob job(TransferKind kind, std::vector<TransferItem> items, bool xmp = true) {
        TransferJob j;
        j.kind = kind;
        j.items = std::move(items);
        j.destination = dst;
        j.include_xmp = xmp;
        return j;
    }
    std::vector<TransferProgress> run(const TransferJob& j, const platform::FileOps& ops = platform::system_file_ops()) {
        TransferHandle h = start_transfer(j, ops);
        return test::drain(h);
    }

    testkit::TempDir tmp;
    fs::path src = tmp / "shoot";
    fs::path dst = tmp / "client";
};

TEST_F(CopyMove, CopyTakesTheNextNumberAndTheSidecarFollows) {
    const fs::path cr2 = photo("IMG_1.CR2");
    testkit::write_text(src / "IMG_1.xmp", "<x:xmpmeta/>");
    testkit::write_text(dst / "IMG_1.CR2", "earlier");
    testkit::write_text(dst / "IMG_1 (1).CR2", "earlier 1");

    const auto messages = run(job(TransferKind::Copy, {{cr2, starred(4)}}));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_FALSE(messages[0].error) << *messages[0].error;
    EXPECT_EQ(messages[0].destination, dst / "IMG_1 (2).CR2");
    EXPECT_EQ(messages[0].done, 1u);
    EXPECT_TRUE(messages[1].finished);
    EXPECT_EQ(names_in(dst), (std::vector<std::string>{".tessaron.json", "IMG_1 (1).CR2", "IMG_1 (2).CR2", "IMG_1 (2).xmp",
                                                       "IMG_1.CR2"}));
    EXPECT_EQ(testkit::read_file(dst / "IMG_1 (2).CR2"), testkit::read_file(cr2));
    EXPECT_EQ(testkit::read_text(dst / "IMG_1.CR2"), "earlier");
    EXPECT_EQ(testkit::read_text(dst / "IMG_1 (2).xmp"), "<x:xmpmeta/>");
    EXPECT_TRUE(fs::exists(cr2));
    const auto records = load_sidecar(dst).entries;
    ASSERT_EQ(records.count((dst / "IMG_1 (2).CR2").string()), 1u);
    EXPECT_EQ(records.at((dst / "IMG_1 (2).CR2").string()).stars, 4);
}

// A sidecar already in the destination belongs to another photo: the copy takes a number rather
// than replace it. A twin's sidecar written by this very job may be replaced.
TEST_F(CopyMove, AnotherPhotosSidecarIsNeverReplaced) {
    const fs::path jpg = photo("IMG_2.JPG");
    const fs::path raw = photo("IMG_2.CR2");
    testkit::write_text(src / "IMG_2.xmp", "ours");
    testkit::write_text(dst / "IMG_2.xmp", "someone else's");

    const auto messages = run(job(TransferKind::Copy, {{raw, {}}, {jpg, {}}}));
    EXPECT_TRUE(test::errors_of(messages).empty());
    EXPECT_EQ(testkit::read_text(dst / "IMG_2.xmp"), "someone else's");
    EXPECT_EQ(names_in(dst), (std::vector<std::string>{"IMG_2 (1).CR2", "IMG_2 (1).JPG", "IMG_2 (1).xmp", "IMG_2.xmp"}));
    EXPECT_EQ(testkit::read_text(dst / "IMG_2 (1).xmp"), "ours");
}

// Moving one twin copies the sidecar the other still uses; moving the last one takes it along.
TEST_F(CopyMove, TwinsKeepTheirSharedSidecar) {
    const fs::path raw = photo("IMG_3.CR2");
    const fs::path jpg = photo("IMG_3.JPG");
    testkit::write_text(src / "IMG_3.xmp", "develop + crop");

    auto first = run(job(TransferKind::Move, {{raw, {}}}));
    ASSERT_TRUE(test::errors_of(first).empty());
    EXPECT_FALSE(fs::exists(raw));
    EXPECT_EQ(testkit::read_text(src / "IMG_3.xmp"), "develop + crop") << "the JPEG twin keeps it";
    EXPECT_EQ(testkit::read_text(dst / "IMG_3.xmp"), "develop + crop");
    EXPECT_EQ(first[0].sidecars_changed, (std::vector<fs::path>{raw, jpg}));

    auto second = run(job(TransferKind::Move, {{jpg, {}}}));
    ASSERT_TRUE(test::errors_of(second).empty());
    EXPECT_EQ(names_in(src), std::vector<std::string>{});
    // IMG_3.JPG is free, but IMG_3.xmp there is the sidecar the first job wrote, not this job's.
    EXPECT_EQ(names_in(dst), (std::vector<std::string>{"IMG_3 (1).JPG", "IMG_3 (1).xmp", "IMG_3.CR2", "IMG_3.xmp"}));
    EXPECT_EQ(second[0].sidecars_changed, std::vector<fs::path>{jpg});
}

// Across file systems (tmpfs to disk) a move copies then deletes; every moved photo's record is
// already in the destination's sidecar when its message arrives, so the frame loop may drop it.
TEST_F(CopyMove, MoveAcrossFileSystemsReportsOnlySavedRecords) {
    test::ScopedTmpfs card("size=16m");
    if (!card.mounted()) GTEST_SKIP() << card.why();
    std::vector<TransferItem> items;
    for (int i = 0; i < 6; ++i) {
        const fs::path p = card.path() / ("IMG_" + std::to_string(i) + ".JPG");
        test::copy_sample(p, "jolla_8mp.jpg");
        items.push_back({p, starred(static_cast<uint8_t>(i % 5 + 1))});
    }
    TransferHandle h = start_transfer(job(TransferKind::Move, items));
    std::vector<TransferProgress> messages;
    for (bool finished = false; !finished;) {
        auto r = h.progress().try_recv();
        if (r.status == RecvStatus::Empty) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ASSERT_EQ(r.status, RecvStatus::Value);
        if (r.value->destination) {
            const auto records = load_sidecar(dst).entries;
            EXPECT_EQ(records.count(r.value->destination->string()), 1u) << "reported before its record was saved";
            EXPECT_FALSE(fs::exists(*r.value->source));
        }
        finished = r.value->finished;
        messages.push_back(std::move(*r.value));
    }
    EXPECT_TRUE(test::errors_of(messages).empty());
    EXPECT_EQ(messages.size(), 7u);
    EXPECT_EQ(names_in(card.path()), std::vector<std::string>{});
    EXPECT_EQ(load_sidecar(dst).entries.size(), 6u);
    EXPECT_EQ(testkit::read_file(dst / "IMG_0.JPG"), testkit::read_file(test::sample_jpeg("jolla_8mp.jpg")));
}

// "Annuler" after the third photo: the job stops before the fourth, and what was copied keeps its
// record in the destination.
TEST_F(CopyMove, CancelAfterThreeOfTen) {
    std::vector<TransferItem> items;
    for (char c = '0'; c <= '9'; ++c) items.push_back({photo(std::string{'P', c} + ".JPG"), starred(3)});
    TransferHandle* handle = nullptr;
    int copies = 0;
    test::FaultyOps ops;
    ops.after_copy = [&](const fs::path&, const fs::path&) {
        if (++copies == 3) handle->cancel();
    };
    TransferHandle h = start_job([&](const Sender<TransferProgress>& progress, const std::atomic<bool>& cancel) {
        while (!handle) std::this_thread::yield();
        run_transfer(job(TransferKind::Copy, items), progress, cancel, ops);
    });
    handle = &h;
    const auto messages = test::drain(h);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[2].done, 3u);
    EXPECT_TRUE(messages.back().finished);
    EXPECT_EQ(load_sidecar(dst).entries.size(), 3u);
    EXPECT_EQ(names_in(dst), (std::vector<std::string>{".tessaron.json", "P0.JPG", "P1.JPG", "P2.JPG"}));
}

// Faults under the job: each leaves the source whole and nothing partial under a final name.
TEST_F(CopyMove, FaultsLeaveNoPartialFile) {
    const fs::path p = photo("IMG_5.JPG");
    const auto before = testkit::read_file(p);

    test::FaultyOps vanish;
    vanish.before_copy = [](const fs::path& from, const fs::path&) { fs::remove(from); };
    auto gone = run(job(TransferKind::Copy, {{p, starred(2)}}), vanish);
    ASSERT_EQ(test::errors_of(gone).size(), 1u);
    EXPECT_EQ(test::errors_of(gone)[0], "IMG_5.JPG : " + std::system_category().message(ENOENT));
    EXPECT_EQ(names_in(dst), std::vector<std::string>{});

    photo("IMG_5.JPG");
    test::FaultyOps cut;
    cut.stop_copy_after = 1000;
    auto short_copy = run(job(TransferKind::Copy, {{p, starred(2)}}), cut);
    ASSERT_EQ(test::errors_of(short_copy).size(), 1u);
    EXPECT_EQ(test::errors_of(short_copy)[0],
              "IMG_5.JPG : " + incomplete_copy_text(1000, before.size()));
    EXPECT_EQ(names_in(dst), std::vector<std::string>{});
    EXPECT_EQ(testkit::read_file(p), before);

    // Another program takes the name between the check and the rename: the next number is used.
    test::FaultyOps race;
    race.before_rename = [&](const fs::path&, const fs::path& to) {
        if (to == dst / "IMG_5.JPG") testkit::write_text(to, "the other program's");
    };
    auto raced = run(job(TransferKind::Copy, {{p, {}}}), race);
    EXPECT_TRUE(test::errors_of(raced).empty());
    EXPECT_EQ(testkit::read_text(dst / "IMG_5.JPG"), "the other program's");
    EXPECT_EQ(testkit::read_file(dst / "IMG_5 (1).JPG"), before);
}

TEST_F(CopyMove, FullAndReadOnlyDestinations) {
    const fs::path big = photo("BIG.JPG", "jolla_8mp.jpg");
    test::ScopedTmpfs full("size=256k");
    if (!full.mounted()) GTEST_SKIP() << full.why();
    TransferJob j = job(TransferKind::Move, {{big, starred(1)}});
    j.destination = full.path();
    auto moved = run(j);
    ASSERT_EQ(test::errors_of(moved).size(), 1u);
    EXPECT_EQ(test::errors_of(moved)[0], "BIG.JPG : " + std::system_category().message(ENOSPC));
    EXPECT_TRUE(fs::exists(big)) << "a failed cross-volume move keeps its source";
    EXPECT_EQ(names_in(full.path()), std::vector<std::string>{});

    test::ScopedTmpfs ro("size=1m");
    ASSERT_TRUE(ro.mounted());
    ASSERT_TRUE(ro.remount_read_only());
    j.kind = TransferKind::Copy;
    j.destination = ro.path();
    auto copied = run(j);
    ASSERT_EQ(test::errors_of(copied).size(), 1u);
    EXPECT_EQ(test::errors_of(copied)[0], "BIG.JPG : " + std::system_category().message(EROFS));
}

// A photo counts as moved only once its sidecar and its record are in the destination too. When
// either cannot be written there, the photo goes back with its sidecar and the item is an error
// (its message names no source, so the open folder keeps its record); when it cannot go back
// either, each place keeps what it holds and the error says where.
TEST_F(CopyMove, MoveCountsOnlyWholePhotos) {
    struct Refusing : platform::FileOps {
        bool sidecars = false;  // sidecars cannot be written in the destination
        bool back = false;      // nothing can come back from it
        fs::path dst;
        Status move(const fs::path& from, const fs::path& to, platform::Existing e) const override {
            if (sidecars && to.extension() == ".xmp" && to.parent_path() == dst)
                return make_error(std::system_category().message(ENOSPC));
            if (back && from.parent_path() == dst) return make_error(std::system_category().message(EACCES));
            return FileOps::move(from, to, e);
        }
    };
    struct Case {
        const char* what;
        bool sidecars_refused, back_refused, json_is_a_folder;
        std::vector<std::string> errors;
        std::vector<std::string> source_after, destination_after;
    };
    const std::string nospc = std::system_category().message(ENOSPC);
    const Case cases[] = {
        {"no room for the sidecars", true, false, false,
         {"A.JPG : fichier annexe A.xmp : " + nospc + " ; photo laissée dans le dossier source",
          "B.JPG : fichier annexe B.xmp : " + nospc + " ; photo laissée dans le dossier source"},
         {".tessaron.json", "A.JPG", "A.xmp", "B.JPG", "B.xmp"}, {}},
        {"destination records cannot be written", false, false, true,
         {"A.JPG : .tessaron.json illisible dans la destination ; photo laissée dans le dossier source",
          "B.JPG : .tessaron.json illisible dans la destination ; photo laissée dans le dossier source"},
         {".tessaron.json", "A.JPG", "A.xmp", "B.JPG", "B.xmp"}, {".tessaron.json"}},
        {"the photo cannot come back", true, true, false,
         {"A.JPG : fichier annexe A.xmp : " + nospc + " ; photo dans " + (dst / "A.JPG").string() +
              ", fiche dans " + src.string(),
          "B.JPG : fichier annexe B.xmp : " + nospc + " ; photo dans " + (dst / "B.JPG").string() +
              ", fiche dans " + src.string()},
         {".tessaron.json", "A.xmp", "B.xmp"}, {"A.JPG", "B.JPG"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(src);
        fs::remove_all(dst);
        SetUp();
        std::vector<TransferItem> items;
        MetaMap records;
        for (const char* name : {"A.JPG", "B.JPG"}) {
            items.push_back({photo(name), starred(3)});
            testkit::write_text(sidecar_of(src / name), "develop");
            records[(src / name).string()] = starred(3);
        }
        ASSERT_TRUE(save_sidecar(src, records).ok());
        if (c.json_is_a_folder) fs::create_directory(dst / ".tessaron.json");
        Refusing ops;
        ops.sidecars = c.sidecars_refused;
        ops.back = c.back_refused;
        ops.dst = dst;
        TransferJob j = job(TransferKind::Move, items);
        std::vector<std::pair<std::string, bool>> told;
        j.leaving = [&](const fs::path& p, bool leaving) { told.emplace_back(p.filename().string(), leaving); };
        const auto messages = run(j, ops);
        EXPECT_EQ(test::errors_of(messages), c.errors) << c.what;
        for (const auto& m : messages) EXPECT_FALSE(m.source) << c.what << ": counted as moved";
        EXPECT_EQ(names_in(src), c.source_after) << c.what;
        EXPECT_EQ(names_in(dst), c.destination_after) << c.what;
        // The records are still in the source, where the open folder keeps them.
        EXPECT_EQ(load_sidecar(src).entries.size(), 2u) << c.what;
        // The writer was told before each photo left, and told again of those that came back.
        std::vector<std::pair<std::string, bool>> expected = {{"A.JPG", true}};
        if (!c.back_refused) expected.emplace_back("A.JPG", false);
        expected.emplace_back("B.JPG", true);
        if (!c.back_refused) expected.emplace_back("B.JPG", false);
        EXPECT_EQ(told, expected) << c.what;
    }
}

TEST_F(CopyMove, InvalidNamesFailAndTheJobGoesOn) {
    const fs::path bad = src / "bad\xff.JPG";
    testkit::write_text(bad, "x");
    const fs::path good = photo("OK.JPG");
    const auto messages = run(job(TransferKind::Copy, {{bad, {}}, {good, {}}}));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].error, "bad\xef\xbf\xbd.JPG : nom de fichier invalide");
    EXPECT_EQ(messages[0].name, "");
    EXPECT_FALSE(messages[1].error);
    EXPECT_EQ(messages[1].done, 2u);
}

TEST(UniqueDestination, NumbersBeforeTheExtension) {
    testkit::TempDir tmp;
    testkit::write_text(tmp / "IMG_1.CR2", "");
    testkit::write_text(tmp / "IMG_1 (1).CR2", "");
    testkit::write_text(tmp / "README", "");
    fs::create_symlink(tmp / "nowhere", tmp / "link.jpg");
    EXPECT_EQ(unique_destination(tmp.path(), "IMG_1.CR2"), tmp / "IMG_1 (2).CR2");
    EXPECT_EQ(unique_destination(tmp.path(), "IMG_2.CR2"), tmp / "IMG_2.CR2");
    EXPECT_EQ(unique_destination(tmp.path(), "README"), tmp / "README (1)");
    EXPECT_EQ(unique_destination(tmp.path(), "link.jpg"), tmp / "link (1).jpg") << "a dangling link still holds the name";
}

TEST(FolderChecks, TheSameFolderByAnyPath) {
    testkit::TempDir tmp;
    fs::create_directories(tmp / "shoot");
    fs::create_directories(tmp / "client");
    fs::create_directory_symlink(tmp / "shoot", tmp / "link");
    EXPECT_EQ(copy_move_blocker(tmp / "shoot", tmp / "link"), "La destination est le dossier ouvert.");
    EXPECT_EQ(copy_move_blocker(tmp / "shoot", tmp / "client" / ".." / "shoot"), "La destination est le dossier ouvert.");
    EXPECT_EQ(copy_move_blocker(tmp / "shoot", tmp / "client"), std::nullopt);
    EXPECT_EQ(ingest_backup_blocker(tmp / "client", tmp / "client/."), "Le backup doit être un autre dossier.");
    EXPECT_EQ(ingest_backup_blocker(tmp / "client", tmp / "backup"), std::nullopt);
}

}  // namespace
}  // namespace tessaron
