#pragma once
// What the worker and best-pick tests share: an open folder with its catalog maps, a console that
// records what the frame step hands it, an AI state pointed at a fake server, and frame loops
// that run until something happens.
#include <string>
#include <utility>
#include <vector>

#include "../work/wait.h"
#include "ai/ai_session.h"
#include "ai/apply_result.h"
#include "catalog/sidecar_store.h"
#include "fake_ollama.h"
#include "testkit.h"

namespace aitest {

using namespace tessaron;
using namespace tessaron::ai;

// A folder of `count` photos (names IMG_0001.JPG…; their bytes do not matter to an analysis).
struct Folder {
    explicit Folder(size_t count) {
        for (size_t i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04zu.JPG", i);
            const auto p = dir / name;
            testkit::write_text(p, "not a photo");
            photos.push_back(p.string());
        }
    }
    AiCatalog catalog() { return {photos, metas, adjusts}; }

    testkit::TempDir dir;
    std::vector<std::string> photos;
    MetaMap metas;
    AdjustMap adjusts;
};

struct RecordingConsole : ConsoleSink {
    void receive(const ConsoleMessage& m) override { messages.push_back(m); }
    void close_pending(std::string_view file, bool is_error, const std::string&) override {
        closed.emplace_back(file, is_error);
    }
    std::vector<ConsoleMessage> messages;
    std::vector<std::pair<std::string, bool>> closed;
};

inline OllamaEndpoint endpoint_for(const fake_ollama::FakeOllama& server, std::chrono::milliseconds chat_timeout) {
    OllamaEndpoint e;
    e.base = server.base();
    e.probe_timeout = std::chrono::milliseconds{1000};
    e.list_timeout = std::chrono::milliseconds{1000};
    e.chat_timeout = chat_timeout;
    return e;
}

inline RgbaImage grey_image(uint32_t w, uint32_t h) {
    return {w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 128)};
}

// An AI state whose first frames found the fake server, started the worker and chose a model.
struct Session {
    Session(fake_ollama::FakeOllama& server, Folder& folder,
            std::chrono::milliseconds chat_timeout = std::chrono::milliseconds{5000})
        : ai(endpoint_for(server, chat_timeout), AiClock::time_point{}), folder(&folder) {
        EXPECT_TRUE(worktest::wait_until([&] {
            frame();
            return ai.worker && !ai.selected_model.empty();
        }));
    }
    ~Session() {
        if (ai.worker) {
            EXPECT_TRUE(ai.worker->stop_and_wait(std::chrono::seconds{10}));
        }
    }

    // One frame step; each result is applied to the open folder's maps, as the application
    // applies it to copies of its records.
    AiFrame frame() {
        const auto apply = [this](const AiResult& result) {
            AiCatalog catalog = folder->catalog();
            return apply_ai_result(result, catalog);
        };
        AiFrame f = ai_frame_step(ai, apply, console, now);
        for (auto& p : f.applied.develop_changed) develop_changed.push_back(p);
        for (auto& d : f.applied.descriptions) descriptions.push_back(d);
        return f;
    }
    // Runs frames until `n` results in all have been applied (each closes its console entry).
    void run_until_results(size_t n) {
        EXPECT_TRUE(worktest::wait_until([&] {
            frame();
            return console.closed.size() >= n;
        }));
    }

    AiState ai;
    Folder* folder;  // the open folder; a test may switch it
    RecordingConsole console;
    AiClock::time_point now{};
    std::vector<std::string> develop_changed;
    // Photo → description, as handed over for the XMP sidecars.
    std::vector<std::pair<std::string, std::string>> descriptions;
};

inline fake_ollama::Reply vision_tags() {
    return fake_ollama::tags_reply(
        nlohmann::json::array({fake_ollama::model_entry("mistral:7b", 1), fake_ollama::model_entry("llava:7b", 1)}));
}

}  // namespace aitest
