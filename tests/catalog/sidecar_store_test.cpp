#include "catalog/sidecar_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "testkit.h"

using namespace tessaron;
using testkit::TempDir;
namespace fs = std::filesystem;

namespace {

std::string key(const TempDir& d, const std::string& name) { return (d / name).string(); }

}  // namespace

TEST(SidecarSave, StarsOnlyRecordLayout) {
    TempDir dir;
    MetaMap m;
    m[key(dir, "IMG_1.jpg")].stars = 2;
    save_sidecar(dir.path(), m);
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
    m[key(dir, "b.jpg")];                                    // empty record
    m[key(dir, "c.jpg")].ai_rating_artistic = 9;             // AI artistic rating only: not written
    m[key(dir, "d.jpg")].iptc = IptcData{};                  // IPTC present but all empty: not written
    m[key(dir, "\xff.jpg")].stars = 3;                       // name not valid text: not written
    save_sidecar(dir.path(), m);
    auto doc = nlohmann::json::parse(testkit::read_text(dir / ".tessaron.json"));
    ASSERT_EQ(doc["entries"].size(), 1u);
    EXPECT_TRUE(doc["entries"].contains("a.jpg"));

    m[key(dir, "a.jpg")].reject = false;  // un-reject the only rejected photo
    save_sidecar(dir.path(), m);
    EXPECT_FALSE(fs::exists(dir / ".tessaron.json"));
    save_sidecar(dir.path(), m);  // deleting a missing file is fine
    EXPECT_FALSE(fs::exists(dir / ".tessaron.json"));
}

TEST(SidecarLoad, LenientReading) {
    struct Case {
        const char* name;
        const char* text;
        bool unreadable;
        size_t entries;
    } cases[] = {
        {"missing members default", R"({"entries":{"a.jpg":{"stars":4}}})", false, 1},
        {"unknown members ignored", R"({"version":9,"entries":{"a.jpg":{"stars":1,"extra":[1,2],"iptc":{"city":"X","new":1}}}})", false, 1},
        {"no entries member", R"({"other":{}})", true, 0},
        {"invalid json", R"({"entries":{)", true, 0},
        {"empty file", "", true, 0},
        {"wrong type", R"({"entries":{"a.jpg":{"stars":"three"}}})", true, 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        testkit::write_text(dir / ".tessaron.json", c.text);
        auto loaded = load_sidecar(dir.path());
        EXPECT_EQ(loaded.unreadable, c.unreadable) << c.name;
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
    EXPECT_FALSE(m.color);
    EXPECT_FALSE(m.iptc);
}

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

TEST(SidecarSave, UnreadableFileIsMovedAsideBeforeTheFirstSave) {
    TempDir dir;
    testkit::write_text(dir / ".tessaron.json", "{ this was hand-edited and broken");
    auto loaded = load_sidecar(dir.path());
    ASSERT_TRUE(loaded.unreadable);
    loaded.entries[key(dir, "a.jpg")].stars = 3;
    save_sidecar(dir.path(), loaded.entries, /*backup_unreadable=*/true);
    EXPECT_EQ(testkit::read_text(dir / ".tessaron.json.bak"), "{ this was hand-edited and broken");
    EXPECT_EQ(load_sidecar(dir.path()).entries.at(key(dir, "a.jpg")).stars, 3);
}

TEST(SidecarSave, UnwritableTargetFailsSilently) {
    TempDir dir;
    // A folder where the sidecar should be: neither the write nor the delete can succeed, even as root.
    fs::create_directories(dir / ".tessaron.json" / "x");
    MetaMap m;
    m[key(dir, "a.jpg")].stars = 2;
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
        m.iptc = IptcData{"creator", "rights", "headline", std::string(200, 'c'), {"k1", "k2"}, "city", "country"};
    }
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 0;; ++n) {
                big.begin()->second.stars = static_cast<uint8_t>(n % 5 + 1);
                save_sidecar(dir.path(), big);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 37 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!fs::exists(dir / ".tessaron.json")) continue;  // killed before the first rename
        const auto loaded = load_sidecar(dir.path());
        EXPECT_FALSE(loaded.unreadable) << "round " << round;
        EXPECT_EQ(loaded.entries.size(), 4000u) << "round " << round;
    }
}
