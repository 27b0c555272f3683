// The burst best pick: which photos are sent, how the model's choice is read, and what the result
// changes in the catalog.
#include "ai/best_pick.h"

#include <gtest/gtest.h>

#include <set>

#include "ai/apply_result.h"
#include "ai/prompts.h"
#include "ai_fixture.h"

namespace {

using namespace aitest;
using namespace fake_ollama;
using nlohmann::json;

// What one run leaves behind for the checks. images_sent and prompt_sent are filled from the
// recorded requests, so they stay 0 and empty when the run never reached the server.
struct Pick {
    AiResult result;
    std::vector<ConsoleMessage> console;
    size_t images_sent = 0;
    std::string prompt_sent;
};

// Runs one best pick of `paths` (photos listed in `undecodable` fail to load) with the given answer.
Pick best_pick(const std::vector<std::string>& paths, const std::string& answer,
               const std::set<std::string>& undecodable = {}) {
    FakeOllama server;
    server.on("/api/chat", chat_reply({answer}));
    auto client = HttpClient::create({server.base(), std::chrono::milliseconds{5000}, nullptr});
    EXPECT_TRUE(client.ok());
    auto [tx, rx] = make_channel<ConsoleMessage>();
    // Takes the place of reading files: a path gives the same grey image or, if listed in
    // undecodable, an error. The set is held by reference, which is enough because the loader is
    // used only while this function runs.
    const PhotoLoader loader = [&](const std::string& path) -> Result<RgbaImage> {
        if (undecodable.count(path)) return make_error("not a JPEG file");
        return grey_image(120, 80);
    };
    Pick pick;
    pick.result = run_best_pick(**client, BestPickJob{paths, "llava:7b", 512}, ConsoleOut{tx, {}}, loader);
    // Drained once the run has returned; the loop ends at the first status that is not Value, so
    // the messages stay in the order they were sent.
    for (auto r = rx.try_recv(); r.status == RecvStatus::Value; r = rx.try_recv()) pick.console.push_back(*r.value);
    // A later request would overwrite the fields of an earlier one, so images_sent describes the
    // last. The format and temperature are checked here for every request, whichever test is
    // running.
    for (const auto& req : server.requests()) {
        const json body = json::parse(req.body);
        pick.images_sent = body["messages"][0]["images"].size();
        pick.prompt_sent = body["messages"][0]["content"];
        EXPECT_EQ(body["format"], "json");
        // Exact comparison of doubles: a temperature that had passed through a float would arrive
        // as 0.10000000149 and fail.
        EXPECT_EQ(body["options"]["temperature"], 0.1);
    }
    return pick;
}

// n must not exceed v.size(), as the end iterator is computed without a check. With fourteen
// photos and n = 10 it returns indices 0 to 9.
std::vector<std::string> first(const std::vector<std::string>& v, size_t n) { return {v.begin(), v.begin() + n}; }

std::vector<bool> rejects(Folder& folder) {
    std::vector<bool> out;
    // count() comes first because metas[p] alone would insert an entry for an untouched photo, and
    // tests that look for absent entries after this call would then fail.
    for (const auto& p : folder.photos) out.push_back(folder.metas.count(p) && folder.metas[p].reject);
    return out;
}

// The answer counts photos from 1, so "meilleure": 3 is photos[2]. The reason and the note are
// joined into the message, giving "La plus nette (★4)".
TEST(BestPick, FourteenPhotosSendTenAndRejectAllButTheChoice) {
    Folder folder(14);
    folder.metas[folder.photos[4]].stars = 4;  // rated photos are rejected too
    // Index 11 lies outside the ten photos sent (0 to 9), so this mark must come through the apply
    // step unchanged.
    folder.metas[folder.photos[11]].tagged = true;
    const Pick pick = best_pick(folder.photos, R"({"meilleure": 3, "note": 4, "raison": "La plus nette"})");
    EXPECT_EQ(pick.images_sent, 10u);
    EXPECT_EQ(pick.prompt_sent, best_pick_prompt(10));
    const auto* p = std::get_if<payload::BestPick>(&pick.result.payload);
    ASSERT_TRUE(p);
    EXPECT_EQ(pick.result.path, folder.photos[2]);
    EXPECT_EQ(p->best, folder.photos[2]);
    // The burst in the payload holds the ten photos sent, not the fourteen given. It bounds what
    // applying the result may reject.
    EXPECT_EQ(p->burst, first(folder.photos, 10));
    EXPECT_EQ(p->message, "La plus nette (★4)");

    // The catalog works on the folder's own data: what apply_ai_result changes through it is read
    // back from folder.metas below.
    AiCatalog catalog = folder.catalog();
    const AiApplied applied = apply_ai_result(pick.result, catalog);
    EXPECT_TRUE(applied.descriptions.empty());
    EXPECT_TRUE(applied.develop_changed.empty());
    // Expected rejects: true for indices 0 to 9 except 2, false for the choice and for 10 to 13.
    std::vector<bool> want(14, false);
    for (size_t i = 0; i < 10; ++i) want[i] = i != 2;
    EXPECT_EQ(rejects(folder), want);
    EXPECT_EQ(folder.metas[folder.photos[2]].ai_rating_comment, "La plus nette (★4)");
    // The model's note of 4 goes into the comment text only; the photo's own star rating stays as
    // it was.
    EXPECT_EQ(folder.metas[folder.photos[2]].stars, 0);
    EXPECT_TRUE(folder.metas[folder.photos[11]].tagged);
    EXPECT_EQ(folder.metas.count(folder.photos[12]), 0u);  // photos past the tenth are not touched

    // One console entry for the whole exchange: opened by the encoding note, closed with the answer.
    ASSERT_GE(pick.console.size(), 3u);
    EXPECT_EQ(pick.console.front().file, "Rafale (10 photos)");
    EXPECT_EQ(pick.console.front().prompt, "Encodage des 10 photos…");
    EXPECT_FALSE(pick.console.back().pending);
    EXPECT_FALSE(pick.console.back().is_error);
}

TEST(BestPick, TheChoiceMustNameAPhotoSent) {
    // Five photos are sent, so only the integers 1 to 5 can be a choice. 12 and 0 fall outside
    // that range; the others have no number, a float, a string, or an array in place of the
    // object. 2.0 is refused although its value is whole, because the JSON parser keeps it as a
    // float.
    const char* answers[] = {
        R"({"meilleure": 12, "note": 4, "raison": "x"})",
        R"({"meilleure": 0, "note": 4, "raison": "x"})",
        R"({"note": 4, "raison": "x"})",
        R"({"meilleure": 2.0})",
        R"({"meilleure": "2"})",
        R"([2])",
    };
    for (const char* answer : answers) {
        Folder folder(5);
        const Pick pick = best_pick(folder.photos, answer);
        const auto* e = std::get_if<payload::Error>(&pick.result.payload);
        ASSERT_TRUE(e) << answer;
        EXPECT_EQ(e->text, std::string(INVALID_ANSWER) + answer);
        // An error names no chosen photo, so the result is filed under the first photo of the
        // burst.
        EXPECT_EQ(pick.result.path, folder.photos[0]);
        AiCatalog catalog = folder.catalog();
        const AiApplied applied = apply_ai_result(pick.result, catalog);
        EXPECT_TRUE(applied.descriptions.empty() && applied.develop_changed.empty()) << answer;
        // Applying an error must not even create an empty entry, which is why the whole map is
        // checked and not just the reject marks.
        EXPECT_TRUE(folder.metas.empty()) << answer;
        EXPECT_TRUE(folder.adjusts.empty()) << answer;
        EXPECT_TRUE(pick.console.back().is_error) << answer;
    }
}

TEST(BestPick, ReadsAnswersLoosely) {
    struct Case {
        const char* answer;
        // Index into folder.photos, one less than the number in the answer.
        size_t best;
        std::string message;
    };
    // The first answer wraps its object in prose and a code fence; its note of 9 is capped at 5
    // and the control character is dropped from the reason. A note of 3.5 or -1 becomes 0. A
    // missing or non-string reason becomes empty text, which leaves the message starting with a
    // space.
    const Case cases[] = {
        {"Voici:\n```json\n{\"meilleure\": 5, \"note\": 9, \"raison\": \"Nette\\u0001\"}\n```", 4, "Nette (★5)"},
        {R"({"meilleure": 1, "note": 3.5})", 0, " (★0)"},
        {R"({"meilleure": 1, "note": -1, "raison": 7})", 0, " (★0)"},
    };
    for (const Case& c : cases) {
        Folder folder(5);
        const Pick pick = best_pick(folder.photos, c.answer);
        const auto* p = std::get_if<payload::BestPick>(&pick.result.payload);
        ASSERT_TRUE(p) << c.answer;
        EXPECT_EQ(p->best, folder.photos[c.best]) << c.answer;
        EXPECT_EQ(p->message, c.message) << c.answer;
    }
    // Text without any JSON gets a different error from JSON whose choice is unusable: the parse
    // failure message, followed by the answer.
    Folder folder(3);
    const Pick not_json = best_pick(folder.photos, "La deuxième");
    const auto* e = std::get_if<payload::Error>(&not_json.result.payload);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "Parse JSON échoué: La deuxième");
}

TEST(BestPick, UndecodablePhotosAreLeftOut) {
    Folder folder(5);
    // Index 1 fails to load, so the model sees indices 0, 2, 3 and 4 as photos 1 to 4. Its number
    // has to be mapped back through that shorter list, not through the burst.
    const Pick pick = best_pick(folder.photos, R"({"meilleure": 2, "note": 4, "raison": "r"})", {folder.photos[1]});
    EXPECT_EQ(pick.images_sent, 4u);
    EXPECT_EQ(pick.prompt_sent, best_pick_prompt(4));
    const auto* p = std::get_if<payload::BestPick>(&pick.result.payload);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->best, folder.photos[2]);  // the second photo sent is the burst's third
    EXPECT_EQ(p->burst, folder.photos);   // all five were considered
    // The encoding entry is closed, and the request has an entry of its own.
    ASSERT_GE(pick.console.size(), 3u);
    // The count in the label tells the two entries apart: 5 for the encoding of the whole burst, 4
    // for the request with the photos that loaded.
    EXPECT_EQ(pick.console[0].file, "Rafale (5 photos)");
    EXPECT_EQ(pick.console[1].file, "Rafale (5 photos)");
    EXPECT_FALSE(pick.console[1].pending);
    EXPECT_FALSE(pick.console[1].is_error);
    EXPECT_EQ(pick.console[2].file, "Rafale (4 photos)");
    EXPECT_EQ(pick.console.back().file, "Rafale (4 photos)");
    EXPECT_FALSE(pick.console.back().pending);

    AiCatalog catalog = folder.catalog();
    apply_ai_result(pick.result, catalog);
    // Index 1 is rejected although the model never saw it, because the payload's burst still lists
    // all five photos.
    EXPECT_EQ(rejects(folder), (std::vector<bool>{true, true, false, true, true}));
}

TEST(BestPick, NothingDecodableClosesTheEntryInRed) {
    Folder folder(3);
    const std::set<std::string> all(folder.photos.begin(), folder.photos.end());
    // The "{}" reply is never used: with every photo failing to load, the run ends before it
    // contacts the server.
    const Pick pick = best_pick(folder.photos, "{}", all);
    EXPECT_EQ(pick.images_sent, 0u);  // no request at all
    const auto* e = std::get_if<payload::Error>(&pick.result.payload);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, NOTHING_ENCODED);
    EXPECT_EQ(pick.result.path, folder.photos[0]);
    // Exactly two messages: the one that opens the encoding entry and the one that closes it as an
    // error.
    ASSERT_EQ(pick.console.size(), 2u);
    EXPECT_EQ(pick.console[1].file, "Rafale (3 photos)");
    EXPECT_FALSE(pick.console[1].pending);
    EXPECT_TRUE(pick.console[1].is_error);
    EXPECT_TRUE(pick.console[1].duration_ms);
}

TEST(BestPick, ApplyingKeepsMarksAndStaysInTheOpenFolder) {
    Folder folder(3);
    folder.metas[folder.photos[1]].reject = true;
    folder.metas[folder.photos[1]].ai_rating_comment = "déjà commentée";
    // Built by hand, without a model, so the test covers the apply step alone.
    AiResult result{folder.photos[1], "", "", payload::BestPick{folder.photos[1], folder.photos, "r (★3)"}};
    {
        AiCatalog catalog = folder.catalog();
        apply_ai_result(result, catalog);
    }
    EXPECT_TRUE(folder.metas[folder.photos[1]].reject);  // a chosen photo rejected before stays so
    // A comment already on the photo wins over the new message "r (★3)".
    EXPECT_EQ(folder.metas[folder.photos[1]].ai_rating_comment, "déjà commentée");
    EXPECT_TRUE(folder.metas[folder.photos[0]].reject);

    // After a folder switch, the same result changes nothing in the new folder.
    Folder other(3);
    AiCatalog catalog = other.catalog();
    const AiApplied applied = apply_ai_result(result, catalog);
    EXPECT_TRUE(applied.descriptions.empty() && applied.develop_changed.empty());
    EXPECT_TRUE(other.metas.empty());
}

TEST(BestPick, SubmissionThroughTheWorker) {
    Folder folder(4);
    FakeOllama server;
    server.on("/api/tags", vision_tags());
    server.on("/api/chat", chat_reply({R"({"meilleure": 4, "note": 5, "raison": "Le sourire"})"}));
    Session s(server, folder);
    // The loader has to be in place before start_worker below; setting it does not reach the
    // worker that is already running.
    s.ai.best_pick_loader = [](const std::string&) -> Result<RgbaImage> { return grey_image(40, 30); };
    // The worker was started with the default loader: start a new one with the test's.
    ASSERT_TRUE(s.ai.worker->stop_and_wait(std::chrono::seconds{10}));
    s.ai.worker.reset();
    start_worker(s.ai);
    // With a null burst nothing is submitted, and the next check confirms that no job was queued.
    EXPECT_FALSE(submit_best_pick(s.ai, nullptr));  // a photo in no burst
    EXPECT_EQ(s.ai.worker->pending_jobs(), 0u);
    ASSERT_TRUE(submit_best_pick(s.ai, &folder.photos));
    EXPECT_TRUE(s.ai.console_open);
    s.run_until_results(1);
    // The choice 4 is index 3, the last of the four photos, so the three before it are rejected.
    EXPECT_EQ(rejects(folder), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(folder.metas[folder.photos[3]].ai_rating_comment, "Le sourire (★5)");
}

}  // namespace
