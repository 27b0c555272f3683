// Interrupted renames and moves finished when their folder is opened: the run is stopped after
// each of its file operations in turn (as a kill would stop it), then recover_folder must leave
// every photo visible exactly once, with its sidecar beside it and its record under its name.
#include "transfer/journal_recovery.h"
#include "transfer/transfer_journal.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "catalog/sidecar_store.h"
#include "transfer/rename.h"
#include "transfer/twins.h"
#include "transfer_fixture.h"

namespace tessaron {
namespace {

using Files = std::map<std::string, std::string>;  // name -> content

using test::expect_whole;
using test::make_photos;
using test::starred;

Files files_in(const fs::path& folder) {
    Files files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != FOLDER_SIDECAR_NAME) files[e.path().filename().string()] = testkit::read_text(e.path());
    return files;
}

using test::dead_pid;

// Stops the run after `budget` file operations, as a kill would: the operation is not done and
// nothing after it runs.
struct Stopped {};
class StopAfter : public platform::FileOps {
public:
    explicit StopAfter(size_t budget) : left_(budget) {}
    Status copy(const fs::path& f, const fs::path& t, platform::Existing e, bool d) const override {
        step();
        return FileOps::copy(f, t, e, d);
    }
    Status move(const fs::path& f, const fs::path& t, platform::Existing e) const override {
        step();
        return FileOps::move(f, t, e);
    }
    Status rename(const fs::path& f, const fs::path& t) const override {
        step();
        return FileOps::rename(f, t);
    }
    Status write_new(const fs::path& t, std::string_view b) const override {
        step();
        return FileOps::write_new(t, b);
    }
    Status remove(const fs::path& p) const override {
        step();
        return FileOps::remove(p);
    }

private:
    void step() const {
        if (left_ == 0) throw Stopped{};
        --left_;
    }
    mutable size_t left_;
};

// The journal as the killed process left it, but owned by a process that is gone.
void hand_to_dead_process(const fs::path& journal) {
    std::string text = testkit::read_text(journal);
    const auto pid = std::to_string(platform::current_process_id());
    const size_t at = text.find("\"pid\":" + pid);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 6 + pid.size(), "\"pid\":" + std::to_string(dead_pid()));
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
}

// A rename that rotates names (1→2, 2→3, 3→4) and one that does not, stopped after each of its
// operations in turn, then after its last one with the journal left for the writer (the records
// not yet moved): opening the folder finishes or rolls back every step.
TEST(Recovery, RenameStoppedAtEveryStep) {
    const std::vector<std::string> names = {"1.jpg", "2.jpg", "3.jpg", "A.jpg"};
    bool ran_to_the_end = false;
    for (size_t budget = 0; !ran_to_the_end; ++budget) {
        ASSERT_LT(budget, 100u) << "the rename never ends";
        testkit::TempDir tmp;
        make_photos(tmp.path(), names);
        std::vector<RenameTarget> targets;
        for (const auto& n : names) targets.push_back({tmp / n, std::nullopt, 0});
        try {
            const RenameResult result = run_rename(targets, "{seq}", 2, StopAfter(budget), /*leave_journal=*/true);
            ASSERT_TRUE(result.errors.empty()) << result.errors[0];
            ran_to_the_end = true;
        } catch (const Stopped&) {
        }
        const std::string when = "stopped after " + std::to_string(budget) + " operations";
        if (!fs::exists(tmp / RENAME_JOURNAL_NAME)) {
            // Stopped before the journal was written: nothing was touched.
            EXPECT_EQ(budget, 0u);
            expect_whole({tmp.path()}, names.size(), when);
            continue;
        }
        hand_to_dead_process(tmp / RENAME_JOURNAL_NAME);
        const FolderRecovery recovery = recover_folder(tmp.path());
        EXPECT_TRUE(recovery.errors.empty()) << recovery.errors[0] << ", " << when;
        EXPECT_FALSE(recovery.done.empty()) << when;
        expect_whole({tmp.path()}, names.size(), when);
        if (ran_to_the_end) {
            EXPECT_EQ(files_in(tmp.path()), (Files{{"2.jpg", "photo 1"},
                                                   {"2.xmp", "sidecar of photo 1"},
                                                   {"3.jpg", "photo 2"},
                                                   {"3.xmp", "sidecar of photo 2"},
                                                   {"4.jpg", "photo 3"},
                                                   {"4.xmp", "sidecar of photo 3"},
                                                   {"5.jpg", "photo 4"},
                                                   {"5.xmp", "sidecar of photo 4"}}));
        }
    }
}

// A move within one file system stopped after each operation, then after its end with the
// journal left for the writer: the photos that arrived take their records along.
TEST(Recovery, MoveStoppedAtEveryStep) {
    const std::vector<std::string> names = {"IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG"};
    bool ran_to_the_end = false;
    for (size_t budget = 0; !ran_to_the_end; ++budget) {
        ASSERT_LT(budget, 100u) << "the move never ends";
        testkit::TempDir tmp;
        const fs::path src = tmp / "shoot", dst = tmp / "client";
        fs::create_directories(src);
        fs::create_directories(dst);
        make_photos(src, names);
        TransferJob job;
        job.kind = TransferKind::Move;
        job.destination = dst;
        job.leave_journals = true;
        const MetaMap records = load_sidecar(src).entries;
        for (const auto& n : names) job.items.push_back({src / n, records.at((src / n).string())});
        auto [sender, receiver] = make_channel<TransferProgress>();
        std::atomic<bool> cancel{false};
        try {
            run_transfer(job, sender, cancel, StopAfter(budget));
            ran_to_the_end = true;
        } catch (const Stopped&) {
        }
        const std::string when = "stopped after " + std::to_string(budget) + " operations";
        ASSERT_TRUE(fs::exists(src / MOVE_JOURNAL_NAME)) << when;
        hand_to_dead_process(src / MOVE_JOURNAL_NAME);
        const FolderRecovery recovery = recover_folder(src);
        EXPECT_TRUE(recovery.errors.empty()) << recovery.errors[0] << ", " << when;
        EXPECT_FALSE(fs::exists(src / MOVE_JOURNAL_NAME)) << when;
        expect_whole({src, dst}, names.size(), when);
        if (ran_to_the_end) {
            EXPECT_TRUE(files_in(src).empty());
            EXPECT_TRUE(load_sidecar(src).entries.empty()) << "the records left with their photos";
        }
    }
}

// States a kill leaves across file systems, written by hand: the copy placed but its source not
// yet deleted, a sidecar or a record still behind, a partial copy, a name that was never ours.
TEST(Recovery, MoveStatesAcrossFileSystems) {
    struct Case {
        const char* what;
        Files source_before, destination_before;
        std::vector<std::string> journal_lines;  // after the header
        Files source_after, destination_after;
        std::vector<std::string> records_in_destination;
        bool same_time = false;  // the destination's file gets the source's last-write time
    };
    const std::string part = std::string(PART_FILE_PREFIX) + std::to_string(dead_pid()) + "-3.tmp";
    const Case cases[] = {
        {"partial copy", {{"A.jpg", "photo 1"}, {"A.xmp", "sidecar of photo 1"}}, {{part, "photo"}},
         {R"({"source":"A.jpg","to":"A.jpg"})"},
         {{"A.jpg", "photo 1"}, {"A.xmp", "sidecar of photo 1"}}, {}, {}},
        {"copy placed, source not yet deleted", {{"A.jpg", "photo 1"}, {"A.xmp", "sidecar of photo 1"}},
         {{"A.jpg", "photo 1"}}, {R"({"source":"A.jpg","to":"A.jpg"})"},
         {}, {{"A.jpg", "photo 1"}, {"A.xmp", "sidecar of photo 1"}}, {"A.jpg"}},
        {"arrived, sidecar and record behind", {{"A.xmp", "sidecar of photo 1"}}, {{"A (1).jpg", "photo 1"}},
         {R"({"source":"A.jpg","to":"A.jpg"})", R"({"source":"A.jpg","to":"A (1).jpg"})",
          R"({"source":"A.jpg","to":"A (1).jpg","placed":true})"},
         {}, {{"A (1).jpg", "photo 1"}, {"A (1).xmp", "sidecar of photo 1"}}, {"A (1).jpg"}},
        {"someone else's file under the name tried", {{"A.jpg", "photo 1"}, {"A.xmp", "sidecar of photo 1"}},
         {{"A.jpg", "another photo"}}, {R"({"source":"A.jpg","to":"A.jpg"})"},
         {{"A.jpg", "photo 1"}, {"A.xmp", "sidecar of photo 1"}}, {{"A.jpg", "another photo"}}, {}},
        // A journal can come from elsewhere (a folder unpacked from an archive): a look-alike of
        // the same size and time is no copy, and the photo stays.
        {"same size and time, other bytes", {{"A.jpg", "photo 1"}, {"A.xmp", "sidecar of photo 1"}},
         {{"A.jpg", "photo 2"}}, {R"({"source":"A.jpg","to":"A.jpg"})"},
         {{"A.jpg", "photo 1"}, {"A.xmp", "sidecar of photo 1"}}, {{"A.jpg", "photo 2"}}, {}, true},
        {"a line cut short by the kill", {{"A.jpg", "photo 1"}, {"A.xmp", "sidecar of photo 1"}}, {},
         {R"({"source":"A.jpg","to":"A.j)"},
         {{"A.jpg", "photo 1"}, {"A.xmp", "sidecar of photo 1"}}, {}, {}},
    };
    for (const Case& c : cases) {
        testkit::TempDir tmp;
        const fs::path src = tmp / "shoot", dst = tmp / "client";
        fs::create_directories(src);
        fs::create_directories(dst);
        for (const auto& [name, content] : c.source_before) testkit::write_text(src / name, content);
        for (const auto& [name, content] : c.destination_before) testkit::write_text(dst / name, content);
        // A copy keeps its source's last-write time; a file that only shares a name does not.
        if (fs::exists(src / "A.jpg") && c.destination_before.count("A.jpg") &&
            (c.same_time || c.destination_before.at("A.jpg") == c.source_before.at("A.jpg")))
            fs::last_write_time(dst / "A.jpg", fs::last_write_time(src / "A.jpg"));
        ASSERT_TRUE(save_sidecar(src, {{(src / "A.jpg").string(), starred(3)}}).ok());
        std::string journal = R"({"pid":)" + std::to_string(dead_pid()) + R"(,"destination":")" + dst.string() +
                              R"(","sidecars":true})" + "\n";
        for (const auto& line : c.journal_lines) journal += line + "\n";
        testkit::write_text(src / MOVE_JOURNAL_NAME, journal);

        const FolderRecovery recovery = recover_folder(src);
        EXPECT_TRUE(recovery.errors.empty()) << c.what << ": " << recovery.errors[0];
        EXPECT_EQ(files_in(src), c.source_after) << c.what;
        EXPECT_EQ(files_in(dst), c.destination_after) << c.what;
        const MetaMap there = load_sidecar(dst).entries, here = load_sidecar(src).entries;
        EXPECT_EQ(there.size(), c.records_in_destination.size()) << c.what;
        for (const auto& name : c.records_in_destination) {
            ASSERT_TRUE(there.count((dst / name).string())) << c.what;
            EXPECT_EQ(there.at((dst / name).string()).stars, 3) << c.what;
        }
        // The record is in exactly one place.
        EXPECT_EQ(here.size() + there.size(), 1u) << c.what;
    }
}

// What opening a folder does without a journal of a dead process: a rename's temporaries are
// given visible names, partial copies of dead processes go, a live process's journal and
// partial copies are left alone.
TEST(Recovery, LeftoversWithoutJournal) {
    const std::string live_part = std::string(PART_FILE_PREFIX) + std::to_string(platform::current_process_id()) + "-0.tmp";
    const std::string dead_part = std::string(PART_FILE_PREFIX) + std::to_string(dead_pid()) + "-t1.tmp";
    struct Case {
        const char* what;
        Files before, after;
        size_t done;
    };
    const Case cases[] = {
        {"rename temporaries with their sidecar",
         {{".ts_ren_4.JPG.tmp", "photo"}, {".ts_ren_4.JPG.xmp", "its sidecar"}, {"ts_ren_4.JPG", "taken"}},
         {{"ts_ren_4 (1).JPG", "photo"}, {"ts_ren_4 (1).xmp", "its sidecar"}, {"ts_ren_4.JPG", "taken"}}, 1},
        {"an earlier version's temporary", {{".ts_ren_0.tmp", "photo"}}, {{"ts_ren_0", "photo"}}, 1},
        {"partial copies", {{dead_part, "half"}, {live_part, "being written"}}, {{live_part, "being written"}}, 1},
        {"a live rename's journal",
         {{RENAME_JOURNAL_NAME, rename_journal_text({platform::current_process_id(), {{"A.jpg", ".ts_ren_0.jpg.tmp", "B.jpg", {}}}})},
          {".ts_ren_0.jpg.tmp", "photo"}},
         {{RENAME_JOURNAL_NAME, rename_journal_text({platform::current_process_id(), {{"A.jpg", ".ts_ren_0.jpg.tmp", "B.jpg", {}}}})},
          {".ts_ren_0.jpg.tmp", "photo"}},
         0},
        {"a journal that names a file outside its own temporaries",
         {{RENAME_JOURNAL_NAME, R"({"pid":1,"entries":[["A.jpg","../x","B.jpg"]]})"}},
         {{RENAME_JOURNAL_NAME, R"({"pid":1,"entries":[["A.jpg","../x","B.jpg"]]})"}}, 0},
    };
    for (const Case& c : cases) {
        testkit::TempDir tmp;
        for (const auto& [name, content] : c.before) testkit::write_text(tmp / name, content);
        const FolderRecovery recovery = recover_folder(tmp.path());
        EXPECT_EQ(files_in(tmp.path()), c.after) << c.what;
        EXPECT_EQ(recovery.done.size(), c.done) << c.what;
    }
}

TEST(Recovery, JournalNamesSurviveTheRoundTrip) {
    const RenameJournal journal{42, {{"IMG_1.JPG", ".ts_ren_0.JPG.tmp", "été 1.JPG", std::nullopt},
                                     {std::string("caf\xe9.jpg"), ".ts_ren_1.jpg.tmp", "2.jpg",
                                      platform::FileIdentity{7, 9}},
                                     {"say \"cheese\" \\ back\tslash\x01.jpg", ".ts_ren_2.jpg.tmp", "3.jpg",
                                      std::nullopt}}};
    const auto back = parse_rename_journal(rename_journal_text(journal));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pid, 42u);
    EXPECT_EQ(back->entries, journal.entries);
    EXPECT_FALSE(parse_rename_journal("{\"pid\":1,\"entries\":[[\"a"));
    EXPECT_EQ(part_file_owner(".tessaron-part-123-t4.tmp"), 123u);
    EXPECT_EQ(part_file_owner(".tessaron-part-x-4.tmp"), std::nullopt);
}

}  // namespace
}  // namespace tessaron
