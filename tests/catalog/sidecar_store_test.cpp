/*
 * Checks how the decisions on a folder's photos are written to and read from its .tessaron.json,
 * mostly through real files in a temporary folder. In memory a record is found by its full path,
 * in the file by its file name alone, and saving and loading convert between the two. Loading
 * tells a file that cannot be used at all from one with single bad members, and either kind needs
 * a backup before the next write replaces it. Unknown content travels in extras, which the caller
 * must hand back when writing. Further tests cover merging with another writer, symbolic links,
 * failed writes and a writer killed midway.
 */
#include "catalog/sidecar_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/atomic_file.h"
#include "testkit.h"

using namespace tessaron;
using testkit::TempDir;
namespace fs = std::filesystem;

namespace {

// Builds the full path string under which a MetaMap holds a photo. The sidecar itself stores only
// the name part.
std::string key(const TempDir& d, const std::string& name) { return (d / name).string(); }

}  // namespace

TEST(SidecarSave, StarsOnlyRecordLayout) {
    TempDir dir;
    MetaMap m;
    m[key(dir, "IMG_1.jpg")].stars = 2;
    save_sidecar(dir.path(), m);
    // The whole text is compared, so indentation, member order and the missing final line end are
    // all fixed here. An unset color is written as null, while absent IPTC and AI values are left
    // out.
    EXPECT_EQ(testkit::read_text(dir / ".tessaron.json"),
              "{\n"
              "  \"entries\": {\n"
              "    \"IMG_1.jpg\": {\n"
              "      \"stars\": 2,\n"
              "      \"color\": null,\n"
              "      \"reject\": false,\n"
              "      \"tagged\": false\n"
              "    }\n"
              "  }\n"
              "}");
}

TEST(SidecarSave, FullRecordMemberOrderAndEscapes) {
    TempDir dir;
    MetaMap m;
    // The reference stays valid because nothing is added to or removed from m afterwards, so the
    // final comparison can still use it.
    ImageMeta& r = m[key(dir, "é \"q\".CR2")];
    r.stars = 5;
    r.color = ColorLabel::Green;
    r.tagged = true;
    r.iptc = IptcData{"Ann", "", "Head", "Cap\nline", {"a", "b"}, "Lyon", "France"};
    r.ai_description = "desc";
    r.ai_rating_artistic = 7;
    r.ai_rating_technical = 6;
    r.ai_rating_overall = 8;
    r.ai_rating_comment = "ok";
    save_sidecar(dir.path(), m);
    EXPECT_EQ(testkit::read_text(dir / ".tessaron.json"),
              "{\n"
              "  \"entries\": {\n"
              "    \"é \\\"q\\\".CR2\": {\n"
              "      \"stars\": 5,\n"
              "      \"color\": 3,\n"
              "      \"reject\": false,\n"
              "      \"tagged\": true,\n"
              "      \"iptc\": {\n"
              "        \"creator\": \"Ann\",\n"
              "        \"copyright\": \"\",\n"
              "        \"headline\": \"Head\",\n"
              "        \"caption\": \"Cap\\nline\",\n"
              "        \"keywords\": [\n"
              "          \"a\",\n"
              "          \"b\"\n"
              "        ],\n"
              "        \"city\": \"Lyon\",\n"
              "        \"country\": \"France\"\n"
              "      },\n"
              "      \"ai_description\": \"desc\",\n"
              "      \"ai_rating_artistic\": 7,\n"
              "      \"ai_rating_technical\": 6,\n"
              "      \"ai_rating_overall\": 8,\n"
              "      \"ai_rating_comment\": \"ok\"\n"
              "    }\n"
              "  }\n"
              "}");
    // And it reads back to the same record.
    auto loaded = load_sidecar(dir.path());
    EXPECT_FALSE(loaded.unreadable);
    ASSERT_EQ(loaded.entries.size(), 1u);
    EXPECT_EQ(loaded.entries.begin()->second, r);
}

TEST(SidecarSave, EmptyRecordsAreLeftOutAndLastDecisionDeletesFile) {
    TempDir dir;
    MetaMap m;
    m[key(dir, "a.jpg")].reject = true;
    // The bare look-up is enough to create a default record in the map.
    m[key(dir, "b.jpg")];                                    // empty record
    m[key(dir, "c.jpg")].ai_rating_artistic = 9;             // AI artistic rating only: not written
    m[key(dir, "d.jpg")].iptc = IptcData{};                  // IPTC present but all empty: not written
    m[key(dir, "\xff.jpg")].stars = 3;                       // name not valid text: not written
    save_sidecar(dir.path(), m);
    auto doc = nlohmann::json::parse(testkit::read_text(dir / ".tessaron.json"));
    ASSERT_EQ(doc["entries"].size(), 1u);
    EXPECT_TRUE(doc["entries"].contains("a.jpg"));

    // This was the only record worth writing. With it empty, the others still in the map do not
    // count, so the save removes the file instead of writing one without entries.
    m[key(dir, "a.jpg")].reject = false;  // un-reject the only rejected photo
    save_sidecar(dir.path(), m);
    EXPECT_FALSE(fs::exists(dir / ".tessaron.json"));
    save_sidecar(dir.path(), m);  // deleting a missing file is fine
    EXPECT_FALSE(fs::exists(dir / ".tessaron.json"));
}

// Unreadable means that no entries could be taken from the file, damaged that some member had the
// wrong type. In the last row a.jpg loses its stars but keeps its record, so two entries are
// expected. A missing or unknown member is neither, and needs no backup.
TEST(SidecarLoad, LenientReading) {
    struct Case {
        const char* name;
        const char* text;
        bool unreadable;
        bool damaged;
        size_t entries;
    } cases[] = {
        {"missing members default", R"({"entries":{"a.jpg":{"stars":4}}})", false, false, 1},
        {"unknown members ignored", R"({"version":9,"entries":{"a.jpg":{"stars":1,"extra":[1,2],"iptc":{"city":"X","new":1}}}})", false, false, 1},
        {"no entries member", R"({"other":{}})", true, false, 0},
        {"invalid json", R"({"entries":{)", true, false, 0},
        {"empty file", "", true, false, 0},
        {"wrong type spoils only itself", R"({"entries":{"a.jpg":{"stars":"three"},"b.jpg":{"stars":2}}})", false, true, 2},
    };
    for (const auto& c : cases) {
        TempDir dir;
        testkit::write_text(dir / ".tessaron.json", c.text);
        auto loaded = load_sidecar(dir.path());
        EXPECT_EQ(loaded.unreadable, c.unreadable) << c.name;
        EXPECT_EQ(loaded.damaged, c.damaged) << c.name;
        EXPECT_EQ(loaded.needs_backup(), c.unreadable || c.damaged) << c.name;
        EXPECT_EQ(loaded.entries.size(), c.entries) << c.name;
    }
}

TEST(SidecarLoad, MissingColorAndIptcLoadAsAbsent) {
    TempDir dir;
    testkit::write_text(dir / ".tessaron.json", R"({"entries":{"a.jpg":{"stars":4,"reject":true}}})");
    auto loaded = load_sidecar(dir.path());
    const ImageMeta& m = loaded.entries.at(key(dir, "a.jpg"));
    EXPECT_EQ(m.stars, 4);
    EXPECT_TRUE(m.reject);
    // A missing color must load as no color at all, not as some label with a number.
    EXPECT_FALSE(m.color);
    EXPECT_FALSE(m.iptc);
}

// No photo exists in this folder, neither gone.jpg nor here.jpg. Loading and saving go by the
// records alone, so a photo that is away for a while keeps its decisions.
TEST(SidecarLoad, EntriesForVanishedFilesSurviveASave) {
    TempDir dir;
    testkit::write_text(dir / ".tessaron.json", R"({"entries":{"gone.jpg":{"stars":4},"here.jpg":{"tagged":true}}})");
    auto loaded = load_sidecar(dir.path());
    loaded.entries[key(dir, "here.jpg")].stars = 1;
    save_sidecar(dir.path(), loaded.entries);
    auto again = load_sidecar(dir.path());
    EXPECT_EQ(again.entries.at(key(dir, "gone.jpg")).stars, 4);
    EXPECT_EQ(again.entries.at(key(dir, "here.jpg")).stars, 1);
}

TEST(SidecarSave, UnreadableFileIsBackedUpBeforeTheFirstSave) {
    TempDir dir;
    testkit::write_text(dir / ".tessaron.json", "{ this was hand-edited and broken");
    auto loaded = load_sidecar(dir.path());
    ASSERT_TRUE(loaded.unreadable);
    // The load gave no entries, so this save would replace the broken text with a single record.
    // The flag makes it copy the old text to .bak first.
    loaded.entries[key(dir, "a.jpg")].stars = 3;
    ASSERT_TRUE(save_sidecar(dir.path(), loaded.entries, /*backup_unreadable=*/true).ok());
    EXPECT_EQ(testkit::read_text(dir / ".tessaron.json.bak"), "{ this was hand-edited and broken");
    EXPECT_EQ(load_sidecar(dir.path()).entries.at(key(dir, "a.jpg")).stars, 3);
}

// One member of the wrong type costs that member only, and the file is backed up (numbered,
// never over an earlier backup) before it is replaced.
TEST(SidecarSave, DamagedFileKeepsItsOtherDecisionsAndEveryEarlierBackup) {
    TempDir dir;
    // Only the stars of a.jpg are wrong, being text instead of a number. They fall back to 0,
    // while color 2 is read as Yellow and the tag is kept.
    const std::string damaged = R"({"entries":{"a.jpg":{"stars":"3","color":2,"tagged":true},"b.jpg":{"stars":4}}})";
    testkit::write_text(dir / ".tessaron.json.bak", "first backup");
    testkit::write_text(dir / ".tessaron.json.bak.1", "second backup");
    testkit::write_text(dir / ".tessaron.json", damaged);
    auto loaded = load_sidecar(dir.path());
    ASSERT_TRUE(loaded.damaged);
    EXPECT_FALSE(loaded.problems.empty());
    const ImageMeta& a = loaded.entries.at(key(dir, "a.jpg"));
    EXPECT_EQ(a.stars, 0);
    EXPECT_EQ(a.color, ColorLabel::Yellow);
    EXPECT_TRUE(a.tagged);
    EXPECT_EQ(loaded.entries.at(key(dir, "b.jpg")).stars, 4);

    // The names .bak and .bak.1 are taken, so the next free one is .bak.2. The backup has to come
    // before the write, which replaces the damaged text.
    const auto backup = backup_folder_sidecar(dir.path());
    ASSERT_TRUE(backup.ok()) << backup.error();
    EXPECT_EQ(backup.value(), dir / ".tessaron.json.bak.2");
    EXPECT_EQ(testkit::read_text(dir / ".tessaron.json.bak"), "first backup");
    EXPECT_EQ(testkit::read_text(dir / ".tessaron.json.bak.1"), "second backup");
    // The extras from the load go back in with the entries.
    ASSERT_TRUE(write_sidecar(dir.path(), SidecarContent{&loaded.entries, &loaded.extras, nullptr}).ok());
    EXPECT_EQ(testkit::read_text(dir / ".tessaron.json.bak.2"), damaged);
}

// Members and records of a later version come back as they were read.
TEST(SidecarSave, UnknownMembersAndRecordsAreWrittenBack) {
    TempDir dir;
    testkit::write_text(dir / ".tessaron.json", R"({
  "version": 9,
  "entries": {
    "a.jpg": {"stars": 1, "future": {"x": [1, 2]}, "label_v2": "rouge"},
    "only-future.jpg": {"future": true},
    "sub/dir.jpg": {"stars": 5},
    "odd.jpg": 7
  }
})");
    auto loaded = load_sidecar(dir.path());
    // Content that is merely unknown is no damage, not even the number 7 in place of a record, so
    // no backup is asked for.
    EXPECT_FALSE(loaded.needs_backup());
    loaded.entries[key(dir, "a.jpg")].stars = 2;
    // The changed stars come from entries and the unknown members from extras, and the two are
    // joined under the same file name. Passing entries alone would give the writer nothing to
    // restore "future" or "version" from.
    ASSERT_TRUE(write_sidecar(dir.path(), SidecarContent{&loaded.entries, &loaded.extras, nullptr}).ok());
    const auto doc = nlohmann::json::parse(testkit::read_text(dir / ".tessaron.json"));
    EXPECT_EQ(doc["version"], 9);
    const auto& e = doc["entries"];
    EXPECT_EQ(e["a.jpg"]["stars"], 2);
    EXPECT_EQ(e["a.jpg"]["future"], nlohmann::json::parse(R"({"x":[1,2]})"));
    EXPECT_EQ(e["a.jpg"]["label_v2"], "rouge");
    EXPECT_EQ(e["only-future.jpg"]["future"], true);  // an empty record of ours, kept for its member
    // The record is written back just as it was read, without the color, reject and tagged members
    // that a record of this folder would get.
    EXPECT_EQ(e["sub/dir.jpg"], nlohmann::json::parse(R"({"stars":5})"));
    EXPECT_EQ(e["odd.jpg"], 7);
    // A key with "/" never became a photo of this folder.
    EXPECT_FALSE(loaded.entries.count(key(dir, "sub/dir.jpg")));
}

TEST(SidecarSave, CollidingNamesKeepTheFirstPathAndNumbersClamp) {
    TempDir dir;
    MetaMap m;
    // Only the file name goes into the JSON, so these three paths compete for the one key "a.jpg".
    // The smallest path wins, whatever the order in which they were added.
    m[key(dir, "x/a.jpg")].stars = 1;  // same file name as the next two
    m[key(dir, "a.jpg")].stars = 2;
    m[key(dir, "y/a.jpg")].stars = 3;
    const std::string once = sidecar_json(m);
    EXPECT_EQ(nlohmann::json::parse(once)["entries"]["a.jpg"]["stars"], 2);  // "/d/a.jpg" < "/d/x/a.jpg"
    // Filled in the order in which m is walked, not the order of the assignments above. The text
    // must not depend on how the map was filled.
    MetaMap reordered;
    for (auto it = m.begin(); it != m.end(); ++it) reordered.insert(*it);
    EXPECT_EQ(sidecar_json(reordered), once);

    testkit::write_text(dir / ".tessaron.json",
                        R"({"entries":{"a.jpg":{"stars":18446744073709551615,"color":300,"ai_rating_overall":-4}}})");
    const auto loaded = load_sidecar(dir.path());
    const ImageMeta& a = loaded.entries.at(key(dir, "a.jpg"));
    // Numbers outside the range of a byte go to its nearest end: 18446744073709551615 and 300
    // become 255, and -4 becomes 0. The type is still right, so the file does not count as
    // damaged.
    EXPECT_EQ(a.stars, 255);
    EXPECT_EQ(a.color, label_from_number(255));
    EXPECT_EQ(a.ai_rating_overall, 0);
    EXPECT_FALSE(loaded.damaged);
}

// A .tessaron.json that is a symbolic link (a folder from an archive or a card) is read only when
// it leads inside the folder, and is never written through, replaced, deleted nor backed up.
TEST(SidecarSave, SymbolicLinksAreNeverWrittenThrough) {
    struct Case {
        const char* what;
        const char* target;  // relative to the folder
        bool readable;       // its records are read
    } cases[] = {
        {"a file outside the folder", "../elsewhere/cull.json", false},
        {"a dangling link", "../elsewhere/missing.json", false},
        {"a file inside the folder", "shared/cull.json", true},
        {"a directory", "shared", false},
    };
    for (const Case& c : cases) {
        TempDir top;
        // The photo folder lies one level down, so that "../elsewhere" leads out of it but stays
        // within the temporary folder.
        const fs::path dir = top / "photos";
        fs::create_directories(dir / "shared");
        fs::create_directories(top / "elsewhere");
        const std::string original = R"({"entries":{"a.jpg":{"stars":1}}})";
        testkit::write_text(top / "elsewhere" / "cull.json", original);
        testkit::write_text(dir / "shared" / "cull.json", original);
        fs::create_symlink(c.target, dir / ".tessaron.json");

        const auto loaded = load_sidecar(dir);
        // The link is reported whether or not its target can be read, since it rules out writing
        // in each case.
        EXPECT_TRUE(loaded.linked) << c.what;
        EXPECT_EQ(loaded.entries.count((dir / "a.jpg").string()), c.readable ? 1u : 0u) << c.what;

        MetaMap m;
        m[(dir / "a.jpg").string()].stars = 4;
        // A backup is asked for where the records could not be read, so the test also shows that
        // the refusal comes without leaving a backup behind.
        const Status saved = save_sidecar(dir, m, /*backup_unreadable=*/!c.readable);
        ASSERT_FALSE(saved.ok()) << c.what;
        EXPECT_EQ(saved.error(), LINKED_TARGET) << c.what;
        // Content without entries would normally delete the sidecar, so this tries the delete as
        // well as the write.
        EXPECT_FALSE(write_sidecar(dir, SidecarContent{}).ok()) << c.what;  // nor deleted
        EXPECT_TRUE(fs::is_symlink(dir / ".tessaron.json")) << c.what;
        EXPECT_EQ(fs::read_symlink(dir / ".tessaron.json"), c.target) << c.what;
        EXPECT_EQ(testkit::read_text(top / "elsewhere" / "cull.json"), original) << c.what;
        EXPECT_EQ(testkit::read_text(dir / "shared" / "cull.json"), original) << c.what;
        // Writing through the dangling link would have created this file.
        EXPECT_FALSE(fs::exists(top / "elsewhere" / "missing.json")) << c.what;
        // Nothing else appeared: no backup, no temporary file.
        size_t n = 0;
        // Adds one for each name other than the two put there by the test.
        for (auto& e : fs::directory_iterator(dir)) n += e.path().filename() != ".tessaron.json" && e.path().filename() != "shared";
        EXPECT_EQ(n, 0u) << c.what;
    }
}

// Another writer's .tessaron.json merged with this writer's changes, field by field.
TEST(FolderRecords, MergeKeepsOurChangedFieldsAndTakesEverythingElse) {
    const std::string a = "/f/a.jpg";
    ImageMeta base;
    base.stars = 1;
    base.color = ColorLabel::Red;
    // Builds a record from base with only the given fields changed; {} keeps the value of base. So
    // with(3, {}) is three stars and still Red.
    auto with = [&](std::optional<uint8_t> stars, std::optional<ColorLabel> color) {
        ImageMeta m = base;
        if (stars) m.stars = *stars;
        if (color) m.color = *color;
        return m;
    };
    struct Case {
        const char* what;
        bool changed_here;                // a.jpg is among this writer's changes since the base
        std::optional<ImageMeta> ours;    // none: no record here
        std::optional<ImageMeta> theirs;  // none: no record in the other writer's file
        std::optional<ImageMeta> want;
    } cases[] = {
        {"changed nowhere", false, base, base, base},
        {"changed here only", true, with(3, {}), base, with(3, {})},
        {"changed there only", false, base, with(4, {}), with(4, {})},
        {"both, other fields", true, with(3, {}), with({}, ColorLabel::Green), with(3, ColorLabel::Green)},
        {"both, the same field: ours", true, with(3, {}), with(4, {}), with(3, {})},
        {"deleted there", false, base, std::nullopt, std::nullopt},
        {"deleted there, changed here", true, with(3, {}), std::nullopt, with(3, {})},
        {"deleted here", true, std::nullopt, with(4, {}), std::nullopt},
        {"added there", false, std::nullopt, with(5, {}), with(5, {})},
    };
    // Take the row where both sides changed other fields: base is 1 star and Red, ours 3 and Red,
    // theirs 1 and Green. Only our stars differ from the base, so the result is 3 and Green. Where
    // both changed the stars, to 3 and 4, ours stay.
    for (const Case& c : cases) {
        MetaMap ours, theirs;
        if (c.ours) ours[a] = *c.ours;
        if (c.theirs) theirs[a] = *c.theirs;
        // A record of another photo that only the other writer changed is taken as it is.
        ours["/f/b.jpg"] = with(2, {});
        theirs["/f/b.jpg"] = with(2, ColorLabel::Blue);
        // Maps each path changed here to its record before the change. Without that base the merge
        // could not tell our edit from an old value. A path not listed here takes the other
        // writer's state, even when that means losing its record.
        RecordBases changed;
        if (c.changed_here) changed[a] = base;
        // The merge works on ours in place, so a copy is needed to tell afterwards what changed.
        const MetaMap before = ours;
        const auto listed = merge_folder_records(ours, changed, theirs);
        ASSERT_EQ(ours.count(a), c.want ? 1u : 0u) << c.what;
        if (c.want) {
            EXPECT_EQ(ours[a], *c.want) << c.what;
        }
        EXPECT_EQ(ours["/f/b.jpg"], with(2, ColorLabel::Blue)) << c.what;
        // The returned list must name a.jpg once if its record appeared, vanished or changed in
        // ours, and otherwise not at all. When both sides changed the stars, ours already holds
        // the result, so it is not listed. The at() calls are reached only when both maps hold the
        // path.
        const bool a_changed = before.count(a) != ours.count(a) || (ours.count(a) && !(before.at(a) == ours.at(a)));
        EXPECT_EQ(std::count(listed.begin(), listed.end(), a), a_changed ? 1 : 0) << c.what;
        EXPECT_EQ(std::count(listed.begin(), listed.end(), "/f/b.jpg"), 1) << c.what;
    }
}

TEST(SidecarSave, UnwritableTargetFailsSilently) {
    TempDir dir;
    // A folder where the sidecar should be: neither the write nor the delete can succeed, even as root.
    fs::create_directories(dir / ".tessaron.json" / "x");
    MetaMap m;
    m[key(dir, "a.jpg")].stars = 2;
    // The results are not looked at: these calls must only return without throwing. The three
    // cover a write onto a folder, a delete of a folder that is not empty, and a write into a
    // folder that does not exist.
    save_sidecar(dir.path(), m);
    save_sidecar(dir.path(), {});
    save_sidecar(dir / "no-such-folder", m);
    EXPECT_TRUE(fs::is_directory(dir / ".tessaron.json"));
    // No temporary files are left behind.
    size_t n = 0;
    for (auto& e : fs::directory_iterator(dir.path())) n += e.path().filename() != ".tessaron.json";
    EXPECT_EQ(n, 0u);
}

TEST(SidecarSave, KilledWriterNeverLeavesAHalfWrittenFile) {
    TempDir dir;
    // A large map so that each write takes a while.
    MetaMap big;
    for (int i = 0; i < 4000; ++i) {
        ImageMeta& m = big[key(dir, "IMG_" + std::to_string(i) + ".jpg")];
        m.stars = static_cast<uint8_t>(i % 6);
        // The IPTC block also matters for the count below. Every sixth record has 0 stars and
        // would be left out as empty without it.
        m.iptc = IptcData{"creator", "rights", "headline", std::string(200, 'c'), {"k1", "k2"}, "city", "country"};
    }
    for (int round = 0; round < 5; ++round) {
        // The child works on its own copy of the map, so its changes to the stars do not reach the
        // parent.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end, so the child never returns into the test runner; only the kill
            // stops it.
            for (int n = 0;; ++n) {
                big.begin()->second.stars = static_cast<uint8_t>(n % 5 + 1);
                save_sidecar(dir.path(), big);
            }
        }
        // The waits are 40, 77, 114, 151 and 188 ms, so that the kills fall at different points of
        // the repeated writes.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 37 * round));
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up. A temporary
        // file may stay behind, and the test does not look for one.
        kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure that the child is gone before its file is read.
        waitpid(child, &status, 0);
        if (!fs::exists(dir / ".tessaron.json")) continue;  // killed before the first rename
        const auto loaded = load_sidecar(dir.path());
        EXPECT_FALSE(loaded.unreadable) << "round " << round;
        // A file that parses could still hold too few records, so the full count is checked too.
        // From the second round on, the file may also be a complete one from an earlier round.
        EXPECT_EQ(loaded.entries.size(), 4000u) << "round " << round;
    }
}
