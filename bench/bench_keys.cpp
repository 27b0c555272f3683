// tessaron-bench keys [N]: a photographer's fast keying on a folder of N photos (10,000 by
// default), through the same key queue and frame loop as the window, headless: no photo is
// decoded and nothing is written.
//
// The script is "digit, →" pairs (the digits 1 to 5 in turn) over the first photos. Its events
// are spaced 0, 5 or 50 ms apart and frames run every 16.7 ms of simulated time, so one frame
// carries every event (0 ms), about three (5 ms) or at most one (50 ms). After each run every
// photo must hold exactly the mark intended for it and the selection must stand after the last
// pair: nothing lost, nothing on the wrong photo.
//
// Measured in CPU time of the GUI thread (the machine is shared): the frames that carried the
// script, and an idle frame. The cost of an event is what the frames cost beyond as many idle
// frames, per event; target: at most 0.5 ms at 10,000 photos.
#include <imgui.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/photo_app.h"
#include "bench.h"
#include "headless_context.h"
#include "photo_app_test_access.h"

namespace {

using tessaron::Clock;
using tessaron::KeyEvent;
using tessaron::PhotoApp;

constexpr size_t REFERENCE_N = 10000;
constexpr double EVENT_BUDGET_MS = 0.5;
constexpr double FRAME_MS = 1000.0 / 60.0;

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Timed {
    double at_ms;
    KeyEvent event;
};

// "digit, →" for the first `pairs` photos; each key is a press and its release `spacing` apart.
std::vector<Timed> script(size_t pairs, double spacing) {
    std::vector<Timed> s;
    double t = 0;
    auto key = [&](int k) {
        s.push_back({t, KeyEvent::press(k)});
        s.push_back({t, KeyEvent::release(k)});
        t += spacing;
    };
    for (size_t i = 0; i < pairs; ++i) {
        key(tessaron::keys::DIGIT_0 + 1 + static_cast<int>(i % 5));
        key(tessaron::keys::RIGHT);
    }
    return s;
}

struct Run {
    size_t events = 0;
    size_t frames = 0;
    size_t max_events_per_frame = 0;
    double cpu_ms = 0;
    size_t wrong = 0;  // photos whose mark is not the intended one
    bool selection_ok = false;
};

Run run_script(PhotoApp& app, Clock::time_point& fake_now, const std::vector<Timed>& events, size_t pairs) {
    tessaron::KeyQueue queue;
    Run r;
    size_t next = 0;
    double now = 0;
    ImGuiIO& io = ImGui::GetIO();
    while (next < events.size() || !queue.empty()) {
        size_t arrived = 0;
        while (next < events.size() && events[next].at_ms <= now) {
            queue.push(events[next++].event);
            ++arrived;
        }
        r.max_events_per_frame = std::max(r.max_events_per_frame, arrived / 2);  // presses
        const double c0 = thread_cpu_ms();
        tessaron::FrameInput input;
        input.keys = queue.begin_frame(io);
        ImGui::NewFrame();
        app.update(input);
        ImGui::Render();
        r.cpu_ms += thread_cpu_ms() - c0;
        ++r.frames;
        now += FRAME_MS;
        fake_now += std::chrono::microseconds(16667);
    }
    r.events = events.size() / 2;
    const auto& photos = app.folder().photos;
    for (size_t i = 0; i < photos.size(); ++i) {
        auto it = app.edits().metas.find(photos[i]);
        const unsigned stars = it == app.edits().metas.end() ? 0 : it->second.stars;
        const unsigned intended = i < pairs ? 1 + static_cast<unsigned>(i % 5) : 0;
        if (stars != intended) ++r.wrong;
    }
    r.selection_ok = app.nav().selection == std::optional<size_t>(pairs % photos.size());
    return r;
}

int run(const std::vector<std::string>& args) {
    const size_t n = args.empty() ? REFERENCE_N : static_cast<size_t>(std::strtoul(args[0].c_str(), nullptr, 10));
    if (n < 2) {
        std::fprintf(stderr, "usage: tessaron-bench keys [N]  (N >= 2 photos)\n");
        return 2;
    }
    tessaron::ui::HeadlessContext context;
    Clock::time_point fake_now = Clock::now();
    tessaron::AppServices services = tessaron::AppServices::real();
    services.now = [&fake_now] { return fake_now; };
    services.run_in_pool = [](std::function<void()>) {};
    services.recent_folders_file.reset();
    services.session_file.reset();  // a run never becomes the user's session
    PhotoApp app(std::make_unique<tessaron::RecordingTextures>(), services);

    std::vector<tessaron::ImageEntry> photos;
    for (size_t i = 0; i < n; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "/bench/keys/IMG_%06zu.jpg", i);
        photos.emplace_back(name);
    }
    const size_t pairs = std::min<size_t>(n - 1, 600);

    // An idle frame, for what the frames of a run cost beyond their events.
    auto fresh = [&] {
        tessaron::PhotoAppTestAccess::show_photos(app, photos);
        for (int i = 0; i < 3; ++i) {
            ImGui::NewFrame();
            app.update({});
            ImGui::Render();
        }
    };
    fresh();
    std::vector<double> idle;
    for (int i = 0; i < 100; ++i) {
        const double c0 = thread_cpu_ms();
        ImGui::NewFrame();
        app.update({});
        ImGui::Render();
        idle.push_back(thread_cpu_ms() - c0);
    }
    const double idle_ms = bench::median(idle);
    std::printf("%zu photos, %zu \"digit, →\" pairs per run; idle frame: median CPU %.3f ms\n", n, pairs, idle_ms);

    nlohmann::json out = {{"n", n}, {"pairs", pairs}, {"idle_frame_cpu_ms", idle_ms}};
    bool all_ok = true;
    double worst_per_event = 0;
    for (double spacing : {0.0, 5.0, 50.0}) {
        fresh();
        const Run r = run_script(app, fake_now, script(pairs, spacing), pairs);
        const double per_event = std::max(0.0, r.cpu_ms - static_cast<double>(r.frames) * idle_ms) / static_cast<double>(r.events);
        worst_per_event = std::max(worst_per_event, per_event);
        const bool correct = r.wrong == 0 && r.selection_ok;
        all_ok = all_ok && correct;
        std::printf("spacing %4.0f ms: %zu events in %zu frames (up to %zu a frame), CPU %.1f ms in all, "
                    "%.4f ms per event beyond idle frames; %zu photos with a wrong mark, selection %s\n",
                    spacing, r.events, r.frames, r.max_events_per_frame, r.cpu_ms, per_event, r.wrong,
                    r.selection_ok ? "where intended" : "WRONG");
        out["runs"].push_back({{"spacing_ms", spacing},
                               {"events", r.events},
                               {"frames", r.frames},
                               {"max_events_per_frame", r.max_events_per_frame},
                               {"frames_cpu_ms", r.cpu_ms},
                               {"cpu_per_event_ms", per_event},
                               {"wrong_marks", r.wrong},
                               {"selection_ok", r.selection_ok}});
    }
    const double scale = std::max(1.0, static_cast<double>(n) / static_cast<double>(REFERENCE_N));
    const bool fast = worst_per_event <= EVENT_BUDGET_MS * scale;
    std::printf("worst CPU per event %.4f ms (target %.2f ms at %zu photos): %s; marks: %s\n", worst_per_event,
                EVENT_BUDGET_MS * scale, n, fast ? "ok" : "OVER BUDGET", all_ok ? "all as intended" : "WRONG");
    out["worst_cpu_per_event_ms"] = worst_per_event;
    out["budget_ms"] = EVENT_BUDGET_MS * scale;
    out["marks_ok"] = all_ok;
    std::printf("%s\n", out.dump().c_str());
    return all_ok ? 0 : 1;
}

const bench::Registrar registrar("keys", "[N]  fast keying through the key queue: marks and CPU per event (default 10000 photos)",
                                 run);

}  // namespace
