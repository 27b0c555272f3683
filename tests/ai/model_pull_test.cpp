// The pull state as the panel drives it, against the fake server with a real pull thread.
#include "ai/model_pull.h"

#include <gtest/gtest.h>

#include "../work/wait.h"
#include "ai/ollama_client.h"
#include "fake_ollama.h"

namespace {

using namespace tessaron::ai;
using namespace fake_ollama;

ClientSettings settings_for(const FakeOllama& server) { return {server.base(), std::chrono::milliseconds{2000}, nullptr}; }

// Drains until the pull ends; returns every status seen and what the last drain said.
std::pair<std::vector<std::string>, bool> drain_to_end(PullState& pull) {
    std::vector<std::string> seen;
    bool models_changed = false;
    worktest::wait_until([&] {
        // Compares the status before and after each drain, so if one drain takes in several
        // updates only the last of them is listed.
        const std::string before = pull.pull_status;
        const PullDrain d = drain_pull_progress(pull);
        if (pull.pull_status != before) seen.push_back(pull.pull_status);
        // Kept once seen, since a later drain may report no change.
        models_changed = models_changed || d.models_changed;
        return !d.running;
    });
    return {seen, models_changed};
}

TEST(ModelPull, DoubleClickStartsOnePull) {
    FakeOllama server;
    Reply slow = pull_reply(100, {50, 100});
    // Holds the first pull open for 200 ms after its first line, so that the second click falls
    // while it is still running.
    slow.steps.front().pause_after = Ms{200};
    server.on("/api/pull", slow);
    PullState pull;
    EXPECT_FALSE(start_pull(pull, "", settings_for(server)));  // nothing selected
    EXPECT_TRUE(start_pull(pull, "llava:7b", settings_for(server)));
    EXPECT_EQ(pull.pull_status, PULL_STARTING);
    EXPECT_FALSE(start_pull(pull, "llava:7b", settings_for(server)));
    const auto [seen, models_changed] = drain_to_end(pull);
    // Counted after the pull has ended, so a second request sent at any time during it would show.
    EXPECT_EQ(server.count("/api/pull"), 1u);
    EXPECT_EQ(pull.pull_status, PULL_DONE);
    EXPECT_TRUE(models_changed);
    EXPECT_FALSE(pull.failed_pull_name);
    // Idle again: the next click pulls.
    EXPECT_TRUE(start_pull(pull, "llava:7b", settings_for(server)));
    drain_to_end(pull);
    EXPECT_EQ(server.count("/api/pull"), 2u);
}

TEST(ModelPull, EveryFinalTextEndsThePullAndFailuresStayShown) {
    struct Case {
        const char* name;
        Reply reply;
        std::string final_prefix;
        bool models_changed;
    };
    // The stream still ends as a complete reply. The pull then finishes on the last status it
    // received, "writing manifest", and is treated both ways: the models are reported as changed,
    // yet the name is kept as failed.
    Reply no_success = pull_reply(100, {100});
    no_success.steps.pop_back();  // no "success" line
    const Case cases[] = {
        {"error line at 47 %", pull_failing_at(1000, 47, false), "[ERREUR] max retries", false},
        {"dropped at 47 %", pull_failing_at(1000, 47, true), "[ERREUR]", false},
        {"unknown model", error_reply(404, "file does not exist"), "[ERREUR] file does not exist", false},
        {"no success line", no_success, "Fin: writing manifest", true},
    };
    for (const Case& c : cases) {
        FakeOllama server;
        server.on("/api/pull", c.reply);
        PullState pull;
        ASSERT_TRUE(start_pull(pull, "llava:7b", settings_for(server))) << c.name;
        const auto [seen, models_changed] = drain_to_end(pull);
        // An empty pull_model_name is the idle state, in which start_pull accepts a new pull.
        EXPECT_FALSE(pull.pull_model_name) << c.name;
        // rfind with position 0 can only match at the start, so this tests for a prefix; the rest
        // of the text may vary.
        EXPECT_EQ(pull.pull_status.rfind(c.final_prefix, 0), 0u) << c.name << ": " << pull.pull_status;
        EXPECT_EQ(models_changed, c.models_changed) << c.name;
        ASSERT_TRUE(pull.failed_pull_name) << c.name;
        EXPECT_EQ(*pull.failed_pull_name, "llava:7b") << c.name;
        // "⬇ Pull" works again, and the new pull clears the error.
        EXPECT_TRUE(start_pull(pull, "llava:7b", settings_for(server))) << c.name;
        EXPECT_FALSE(pull.failed_pull_name) << c.name;
        // The only scripted reply repeats, so this pull ends like the first. It is drained to its
        // end before the pull state and the server go out of scope.
        drain_to_end(pull);
    }
}

TEST(ModelPull, RefusedConnectionEndsThePull) {
    PullState pull;
    // No server object here: the port was free a moment ago and nothing listens on it, so the
    // connection itself fails and no HTTP status is involved.
    ASSERT_TRUE(start_pull(pull, "llava:7b", {"http://127.0.0.1:" + std::to_string(closed_port()),
                                              std::chrono::milliseconds{500}, nullptr}));
    drain_to_end(pull);
    // The whole text is compared, unlike the prefixes above, because no server message is part of
    // it.
    EXPECT_EQ(pull.pull_status, "[ERREUR] Connexion Ollama");
    EXPECT_FALSE(pull.pull_model_name);
}

}  // namespace
