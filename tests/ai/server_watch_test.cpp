// The probe schedule with a fake clock, the probes themselves running on their own threads
// against the fake server.
#include "ai/server_watch.h"

#include <gtest/gtest.h>

#include "../work/wait.h"
#include "fake_ollama.h"

namespace {

using namespace tessaron::ai;
using namespace fake_ollama;
using nlohmann::json;
using std::chrono::milliseconds;

OllamaEndpoint endpoint_for(const std::string& base) {
    OllamaEndpoint e;
    e.base = base;
    e.probe_timeout = milliseconds{300};
    e.list_timeout = milliseconds{300};
    return e;
}

// Steps at the fixed instant `now` until a probe ends (the fake clock does not move meanwhile).
ServerWatch::Step step_until_probed(ServerWatch& watch, AiClock::time_point now) {
    ServerWatch::Step got;
    EXPECT_TRUE(worktest::wait_until([&] {
        got = watch.step(now);
        return got.probed;
    }));
    return got;
}

TEST(ServerWatch, FirstFrameProbesThenEveryTenSeconds) {
    FakeOllama server;
    server.on("/api/tags", tags_reply(json::array({model_entry("llava:7b", 1 << 30)})));
    const AiClock::time_point t0{};
    ServerWatch watch(endpoint_for(server.base()), t0);
    EXPECT_EQ(watch.status(), AiStatus::Checking);

    const auto first = step_until_probed(watch, t0);
    EXPECT_EQ(watch.status(), AiStatus::Active);
    EXPECT_EQ(watch.last_probe(), t0);
    ASSERT_TRUE(first.models);
    EXPECT_EQ(*first.models, (std::vector<ModelInfo>{{"llava:7b", 1.0f}}));
    EXPECT_TRUE(watch.models_loaded());
    EXPECT_EQ(server.count("/api/tags"), 2u);  // probe and listing

    // Exactly 10.000 s later nothing runs; 10.001 s later a probe does, without a listing.
    watch.step(t0 + milliseconds{10'000});
    EXPECT_FALSE(watch.probing());
    watch.step(t0 + milliseconds{10'001});
    EXPECT_TRUE(watch.probing());
    const auto second = step_until_probed(watch, t0 + milliseconds{10'500});
    EXPECT_FALSE(second.models);
    EXPECT_EQ(watch.last_probe(), t0 + milliseconds{10'500});
    EXPECT_EQ(server.count("/api/tags"), 3u);
}

TEST(ServerWatch, StatusFollowsTheServer) {
    struct Case {
        const char* name;
        std::optional<Reply> tags;
        AiStatus status;
        bool listed;  // a (possibly empty) list was delivered and models_loaded set
    };
    Reply not_json = tags_reply(json::array());
    not_json.steps = {{"garbage", Ms{0}}};
    const Case cases[] = {
        {"404", error_reply(404, "nope"), AiStatus::Inactive, false},
        {"refused", std::nullopt, AiStatus::Inactive, false},
        {"silent", silent_reply(), AiStatus::Inactive, false},
        {"listing not JSON: empty list, still loaded", not_json, AiStatus::Active, true},
    };
    for (const Case& c : cases) {
        FakeOllama server;
        if (c.tags) server.on("/api/tags", *c.tags);
        const std::string base = c.tags ? server.base() : "http://127.0.0.1:" + std::to_string(closed_port());
        const AiClock::time_point t0{};
        ServerWatch watch(endpoint_for(base), t0);
        // The frame that starts the probe returns at once, whatever the server does.
        EXPECT_FALSE(watch.step(t0).probed) << c.name;
        const auto step = step_until_probed(watch, t0);
        EXPECT_EQ(watch.status(), c.status) << c.name;
        EXPECT_EQ(watch.models_loaded(), c.listed) << c.name;
        EXPECT_EQ(step.models.has_value(), c.listed) << c.name;
        if (step.models) {
            EXPECT_TRUE(step.models->empty()) << c.name;
        }
    }
}

TEST(ServerWatch, RefreshProbesAndListsAgainAndIgnoresTheOldProbe) {
    FakeOllama server;
    server.on_sequence("/api/tags", {tags_reply(json::array()), tags_reply(json::array()), silent_reply(),
                                     tags_reply(json::array({model_entry("llava:7b", 0)}))});
    const AiClock::time_point t0{};
    ServerWatch watch(endpoint_for(server.base()), t0);
    step_until_probed(watch, t0);
    EXPECT_TRUE(watch.models_loaded());

    const auto t1 = t0 + milliseconds{20'000};
    watch.step(t1);  // a probe starts and hangs on the silent reply
    ASSERT_TRUE(watch.probing());
    ASSERT_TRUE(worktest::wait_until([&] { return server.count("/api/tags") == 3; }));
    watch.refresh(t1);
    EXPECT_EQ(watch.status(), AiStatus::Checking);
    EXPECT_FALSE(watch.models_loaded());
    const auto step = step_until_probed(watch, t1);  // the new probe, not the silent one
    EXPECT_EQ(watch.status(), AiStatus::Active);
    ASSERT_TRUE(step.models);
    EXPECT_EQ(step.models->size(), 1u);
}

TEST(ServerWatch, WakesTheFrameLoopWhenAProbeEnds) {
    FakeOllama server;
    server.on("/api/tags", tags_reply(json::array()));
    std::atomic<int> wakes{0};
    ServerWatch watch(endpoint_for(server.base()), AiClock::time_point{}, [&] { ++wakes; });
    step_until_probed(watch, AiClock::time_point{});
    EXPECT_EQ(wakes.load(), 1);
}

}  // namespace
