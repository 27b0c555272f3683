// Batch rename on real folders: a table of plans (what conflicts, what ends where), then the
// faults of the two phases.
#include "transfer/rename.h"

#include <gtest/gtest.h>

#include <map>

#include "transfer_fixture.h"

namespace tessaron {
namespace {

using Files = std::map<std::string, std::string>;  // name -> content

Files files_in(const fs::path& folder) {
    Files files;
    for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = testkit::read_text(e.path());
    return files;
}

std::vector<RenameTarget> targets_of(const fs::path& folder, const std::vector<std::string>& names,
                                     std::optional<ExifSummary> summary = std::nullopt) {
    std::vector<RenameTarget> targets;
    for (const auto& n : names) targets.push_back({folder / n, summary, 0});
    return targets;
}

ExifSummary camera(const char* name) {
    ExifSummary s;
    s.camera = name;
    return s;
}

TEST(Rename, Table) {
    struct Case {
        const char* what;
        Files before;
        std::vector<std::string> targets;
        const char* templ;
        std::optional<ExifSummary> summary;
        size_t conflicts;
        Files after;  // when there is no conflict
    };
    const Case cases[] = {
        {"swap", {{"A.jpg", "a"}, {"B.jpg", "b"}}, {"A.jpg", "B.jpg"}, "{seq}", std::nullopt, 0,
         {{"1.jpg", "a"}, {"2.jpg", "b"}}},
        {"swap by name", {{"1.jpg", "one"}, {"2.jpg", "two"}}, {"2.jpg", "1.jpg"}, "{seq}", std::nullopt, 0,
         {{"1.jpg", "two"}, {"2.jpg", "one"}}},
        {"3-cycle", {{"1.jpg", "one"}, {"2.jpg", "two"}, {"3.jpg", "three"}}, {"3.jpg", "1.jpg", "2.jpg"}, "{seq}",
         std::nullopt, 0, {{"1.jpg", "three"}, {"2.jpg", "one"}, {"3.jpg", "two"}}},
        {"same camera twice", {{"A.jpg", "a"}, {"B.jpg", "b"}}, {"A.jpg", "B.jpg"}, "{camera}", camera("EOS R5"), 1, {}},
        {"camera and seq", {{"A.jpg", "a"}, {"B.jpg", "b"}}, {"A.jpg", "B.jpg"}, "{camera}_{seq}", camera("EOS R5"), 0,
         {{"EOS R5_1.jpg", "a"}, {"EOS R5_2.jpg", "b"}}},
        {"same base, other extension", {{"IMG_1.CR2", "raw"}, {"IMG_1.JPG", "jpg"}}, {"IMG_1.CR2", "IMG_1.JPG"},
         "{filename}", std::nullopt, 1, {}},
        {"names differing in case only", {{"img.jpg", "a"}, {"IMG.JPG", "b"}}, {"img.jpg", "IMG.JPG"}, "{filename}",
         std::nullopt, 1, {}},
        {"empty name", {{"A.jpg", "a"}}, {"A.jpg"}, " ... ", std::nullopt, 1, {}},
        {"extension keeps its case", {{"IMG.JPG", "p"}}, {"IMG.JPG"}, "x", std::nullopt, 0, {{"x.JPG", "p"}}},
        {"onto a photo outside the plan", {{"A.jpg", "a"}, {"x.jpg", "other"}}, {"A.jpg"}, "x", std::nullopt, 1, {}},
        {"onto another photo's sidecar", {{"A.jpg", "a"}, {"A.xmp", "sa"}, {"x.xmp", "sx"}}, {"A.jpg"}, "x",
         std::nullopt, 1, {}},
        {"sidecar follows", {{"A.jpg", "a"}, {"A.xmp", "sa"}, {"B.jpg", "b"}, {"B.xmp", "sb"}}, {"A.jpg", "B.jpg"},
         "{seq}", std::nullopt, 0, {{"1.jpg", "a"}, {"1.xmp", "sa"}, {"2.jpg", "b"}, {"2.xmp", "sb"}}},
        {"one twin renamed keeps the other's sidecar",
         {{"IMG_1.CR2", "raw"}, {"IMG_1.JPG", "jpg"}, {"IMG_1.xmp", "shared"}}, {"IMG_1.JPG"}, "X", std::nullopt, 0,
         {{"IMG_1.CR2", "raw"}, {"IMG_1.xmp", "shared"}, {"X.JPG", "jpg"}, {"X.xmp", "shared"}}},
        {"both twins renamed apart", {{"IMG_1.CR2", "raw"}, {"IMG_1.JPG", "jpg"}, {"IMG_1.xmp", "shared"}},
         {"IMG_1.CR2", "IMG_1.JPG"}, "{filename}_{ext}", std::nullopt, 0,
         {{"IMG_1_cr2.CR2", "raw"}, {"IMG_1_cr2.xmp", "shared"}, {"IMG_1_jpg.JPG", "jpg"}, {"IMG_1_jpg.xmp", "shared"}}},
        {"leftover temporary is a photo", {{"A.jpg", "a"}, {".ts_ren_0.tmp", "user's"}, {".ts_ren_0.xmp", "x"}},
         {"A.jpg"}, "B", std::nullopt, 0, {{"B.jpg", "a"}, {".ts_ren_0.tmp", "user's"}, {".ts_ren_0.xmp", "x"}}},
        {"unchanged names", {{"A.jpg", "a"}}, {"A.jpg"}, "{filename}", std::nullopt, 0, {{"A.jpg", "a"}}},
    };
    for (const auto& c : cases) {
        testkit::TempDir tmp;
        for (const auto& [name, content] : c.before) testkit::write_text(tmp / name, content);
        const auto targets = targets_of(tmp.path(), c.targets, c.summary);
        EXPECT_EQ(plan_rename(targets, c.templ, 1).conflicts, c.conflicts) << c.what;
        const RenameResult result = run_rename(targets, c.templ, 1);
        EXPECT_TRUE(result.errors.empty()) << c.what << ": " << (result.errors.empty() ? "" : result.errors[0]);
        EXPECT_EQ(result.started, c.conflicts == 0) << c.what;
        EXPECT_EQ(files_in(tmp.path()), c.conflicts ? c.before : c.after) << c.what;
    }
}

TEST(Rename, PlanShowsNamesAndTwinsAreReported) {
    testkit::TempDir tmp;
    for (const char* n : {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"}) testkit::write_text(tmp / n, n);
    const auto plan = plan_rename(targets_of(tmp.path(), {"IMG_1.JPG"}), "{date}_{seq:4}", 7);
    ASSERT_EQ(plan.entries.size(), 1u);
    EXPECT_EQ(plan.entries[0].name, "{date}_0007") << "an unresolved variable stays visible";
    EXPECT_EQ(plan.entries[0].new_path, tmp / "{date}_0007.JPG");

    const auto result = run_rename(targets_of(tmp.path(), {"IMG_1.JPG"}), "X", 1);
    ASSERT_EQ(result.moved.size(), 1u);
    EXPECT_EQ(result.moved[0], std::make_pair(tmp / "IMG_1.JPG", tmp / "X.JPG"));
    // The twin that stays and both names of the renamed photo need the save pass's attention.
    EXPECT_EQ(result.sidecars_changed, (std::vector<fs::path>{tmp / "IMG_1.CR2", tmp / "IMG_1.JPG", tmp / "X.JPG"}));
}

// A case-only rename (IMG.JPG -> img.JPG) on a FAT card finds "img.JPG" taken by the photo
// itself. Whether a taken name is the photo itself is decided by file identity: a second name
// for the same file (a hard link here, the case-insensitive name on a card) is no conflict.
TEST(Rename, TakenByItselfIsNoConflict) {
    testkit::TempDir tmp;
    testkit::write_text(tmp / "IMG.JPG", "p");
    fs::create_hard_link(tmp / "IMG.JPG", tmp / "img.JPG");
    EXPECT_EQ(plan_rename(targets_of(tmp.path(), {"IMG.JPG"}), "img", 1).conflicts, 0u);
    testkit::write_text(tmp / "other.JPG", "o");
    EXPECT_EQ(plan_rename(targets_of(tmp.path(), {"IMG.JPG"}), "other", 1).conflicts, 1u);
}

// A→B, B→C where B cannot be parked: A must not land on B. Every step refuses a taken name, so A
// goes back to its old name and both photos survive, reported.
TEST(Rename, FailedFirstPhaseInAChain) {
    testkit::TempDir tmp;
    testkit::write_text(tmp / "1.jpg", "one");
    testkit::write_text(tmp / "2.jpg", "two");
    struct Refuse : test::FaultyOps {
        Status rename(const fs::path& from, const fs::path& to) const override {
            if (from.filename() == "2.jpg") return make_error("Permission denied");
            return FileOps::rename(from, to);
        }
    } refuse;
    const auto result = run_rename(targets_of(tmp.path(), {"1.jpg", "2.jpg"}), "{seq}", 2, refuse);
    EXPECT_EQ(files_in(tmp.path()), (Files{{"1.jpg", "one"}, {"2.jpg", "two"}}));
    ASSERT_EQ(result.errors.size(), 2u);
    EXPECT_EQ(result.errors[0], "2.jpg : Permission denied");
    EXPECT_EQ(result.errors[1], "1.jpg : " + std::system_category().message(EEXIST));
    EXPECT_TRUE(result.moved.empty());
}

// Phase 2 blocked and the old name taken meanwhile too: the photo lands on a numbered form of its
// old name, and the result tells where, so the records can follow it.
TEST(Rename, BlockedRestoreTakesAFreeName) {
    testkit::TempDir tmp;
    testkit::write_text(tmp / "A.jpg", "a");
    test::FaultyOps ops;
    ops.before_rename = [&](const fs::path& from, const fs::path& to) {
        if (from.filename().string().rfind(".ts_ren_", 0) == 0 && to.filename() == "B.jpg") {
            testkit::write_text(tmp / "B.jpg", "intruder B");
            testkit::write_text(tmp / "A.jpg", "intruder A");
        }
    };
    const auto result = run_rename(targets_of(tmp.path(), {"A.jpg"}), "B", 1, ops);
    EXPECT_EQ(files_in(tmp.path()), (Files{{"A (1).jpg", "a"}, {"A.jpg", "intruder A"}, {"B.jpg", "intruder B"}}));
    ASSERT_EQ(result.moved.size(), 1u);
    EXPECT_EQ(result.moved[0].second, tmp / "A (1).jpg");
    ASSERT_EQ(result.errors.size(), 2u);
    EXPECT_EQ(result.errors[1], "A.jpg : restauré sous A (1).jpg");
}

TEST(Rename, PlannerReplansOnlyWhenInputsChange) {
    testkit::TempDir tmp;
    testkit::write_text(tmp / "A.jpg", "a");
    RenamePlanner planner;
    auto targets = targets_of(tmp.path(), {"A.jpg"});
    const RenamePlan* first = &planner.plan(targets, "x{seq}", 1);
    EXPECT_EQ(first->entries[0].name, "x1");
    testkit::write_text(tmp / "x1.jpg", "appeared");
    EXPECT_EQ(planner.plan(targets, "x{seq}", 1).conflicts, 0u) << "same inputs: the kept plan";
    EXPECT_EQ(planner.plan(targets, "x{seq}", 2).entries[0].name, "x2");
    EXPECT_EQ(planner.plan(targets, "x{seq}", 1).conflicts, 1u);

    // The plan is rebuilt in place over the previous one: it follows targets added, replaced and
    // dropped, and a rating or a summary that arrives later.
    testkit::write_text(tmp / "B.jpg", "b");
    targets = targets_of(tmp.path(), {"A.jpg", "B.jpg"});
    const RenamePlan& two = planner.plan(targets, "y{seq}_{stars}", 1);
    ASSERT_EQ(two.entries.size(), 2u);
    EXPECT_EQ(two.entries[1].new_path, tmp / "y2_0.jpg");
    targets[1].stars = 4;
    EXPECT_EQ(planner.plan(targets, "y{seq}_{stars}", 1).entries[1].name, "y2_4");
    targets = targets_of(tmp.path(), {"B.jpg"}, camera("EOS R5"));
    const RenamePlan& one = planner.plan(targets, "{camera}", 1);
    ASSERT_EQ(one.entries.size(), 1u);
    EXPECT_EQ(one.entries[0].old_path, tmp / "B.jpg");
    EXPECT_EQ(one.entries[0].new_path, tmp / "EOS R5.jpg");
    EXPECT_EQ(one.conflicts, 0u);
    targets[0].summary = camera("x1");
    EXPECT_EQ(planner.plan(targets, "{camera}", 1).conflicts, 1u) << "x1.jpg exists";
}

}  // namespace
}  // namespace tessaron
