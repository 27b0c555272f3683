// tessaron-bench history [N...]: undo and redo on a folder of N photos (10,000 and 50,000 by
// default), headless, nothing written: the GUI thread's CPU time of PhotoApp::undo and redo for a
// single rating and for a batch of 1,000 photos (targets 1 ms and 10 ms), and the heap the history
// takes once it holds 1,000 batches of 1,000 photos (target 16 MB).
//
// Times are the thread's CPU time (the machine is shared), medians of ROUNDS undos and redos, each
// raw time printed. After every undo and redo the photos are checked to hold the values intended,
// so a fast but wrong undo fails the run. Memory is the allocator's bytes in use (mallinfo2) before
// and after the 1,000 batches, which also counts what the batches themselves leave (records,
// the writer's queue), and the history's own count of its bytes.
#include <imgui.h>
#include <malloc.h>
#include <time.h>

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
using tessaron::ImageMeta;
using tessaron::PhotoApp;

constexpr size_t ROUNDS = 31;
constexpr size_t BATCH = 1000;
constexpr size_t MEMORY_STEPS = 1000;
constexpr double SINGLE_BUDGET_MS = 1.0;
constexpr double BATCH_BUDGET_MS = 10.0;
constexpr double MEMORY_BUDGET_MB = 16.0;

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double heap_mb() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

uint8_t stars_of(const PhotoApp& app, const std::string& p) {
    const auto it = app.edits().metas.find(p);
    return it == app.edits().metas.end() ? 0 : it->second.stars;
}

struct Timing {
    std::vector<double> undo_ms, redo_ms;
    size_t wrong = 0;
};

void print_raw(const char* what, const std::vector<double>& v) {
    std::printf("  %s raw ms:", what);
    for (double t : v) std::printf(" %.4f", t);
    std::printf("\n");
}

nlohmann::json run_one(size_t n) {
    tessaron::ui::HeadlessContext context;
    Clock::time_point fake_now = Clock::now();
    tessaron::AppServices services = tessaron::AppServices::real();
    services.now = [&fake_now] { return fake_now; };
    services.run_in_pool = [](std::function<void()>) {};
    services.recent_folders_file.reset();
    PhotoApp app(std::make_unique<tessaron::RecordingTextures>(), services);
    std::vector<tessaron::ImageEntry> photos;
    for (size_t i = 0; i < n; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/bench/history/2026-06-01/IMG_%06zu.JPG", i);
        photos.emplace_back(name);
    }
    tessaron::PhotoAppTestAccess::show_photos(app, photos);
    for (int i = 0; i < 3; ++i) {
        ImGui::NewFrame();
        app.update({});
        ImGui::Render();
    }

    // A single rating on a photo further down the list each round.
    Timing single;
    for (size_t r = 0; r < ROUNDS; ++r) {
        const size_t i = (r * 97) % n;
        app.select(i);
        const uint8_t was = stars_of(app, photos[i]);
        const uint8_t want = static_cast<uint8_t>(was % 5 + 1);  // never what it was
        app.set_stars(want);
        double t0 = thread_cpu_ms();
        app.undo();
        single.undo_ms.push_back(thread_cpu_ms() - t0);
        if (stars_of(app, photos[i]) != was) ++single.wrong;
        t0 = thread_cpu_ms();
        app.redo();
        single.redo_ms.push_back(thread_cpu_ms() - t0);
        if (stars_of(app, photos[i]) != want) ++single.wrong;
    }

    // A batch: 1,000 photos rated at once, one step.
    const size_t batch = std::min(BATCH, n);
    auto rate_batch = [&](size_t round) {
        const PhotoApp::OneStep step(app, "lot");
        for (size_t k = 0; k < batch; ++k) {
            const std::string& p = photos[(round * 7 + k) % n];
            ImageMeta m = app.edits().metas.count(p) ? app.edits().metas.at(p) : ImageMeta{};
            m.stars = static_cast<uint8_t>(1 + (m.stars % 5));
            app.set_record(p, m);
        }
    };
    Timing batched;
    for (size_t r = 0; r < ROUNDS; ++r) {
        std::vector<uint8_t> before(batch), after(batch);
        for (size_t k = 0; k < batch; ++k) before[k] = stars_of(app, photos[(r * 7 + k) % n]);
        rate_batch(r);
        for (size_t k = 0; k < batch; ++k) after[k] = stars_of(app, photos[(r * 7 + k) % n]);
        double t0 = thread_cpu_ms();
        app.undo();
        batched.undo_ms.push_back(thread_cpu_ms() - t0);
        for (size_t k = 0; k < batch; ++k) batched.wrong += stars_of(app, photos[(r * 7 + k) % n]) != before[k];
        t0 = thread_cpu_ms();
        app.redo();
        batched.redo_ms.push_back(thread_cpu_ms() - t0);
        for (size_t k = 0; k < batch; ++k) batched.wrong += stars_of(app, photos[(r * 7 + k) % n]) != after[k];
    }

    // Memory: the history filled with 1,000 batches (the oldest steps above already gone).
    malloc_trim(0);
    const double heap_before = heap_mb();
    const double fill0 = thread_cpu_ms();
    for (size_t s = 0; s < MEMORY_STEPS; ++s) rate_batch(ROUNDS + s);
    const double fill_ms = thread_cpu_ms() - fill0;
    const double heap_after = heap_mb();
    const double history_mb = static_cast<double>(tessaron::PhotoAppTestAccess::history_bytes(app)) / (1024.0 * 1024.0);

    // And an undo and redo of a batch with the history full.
    Timing full;
    for (size_t r = 0; r < 5; ++r) {
        double t0 = thread_cpu_ms();
        app.undo();
        full.undo_ms.push_back(thread_cpu_ms() - t0);
        t0 = thread_cpu_ms();
        app.redo();
        full.redo_ms.push_back(thread_cpu_ms() - t0);
    }

    const double su = bench::median(single.undo_ms), sr = bench::median(single.redo_ms);
    const double bu = bench::median(batched.undo_ms), br = bench::median(batched.redo_ms);
    const bool ok = single.wrong == 0 && batched.wrong == 0;
    std::printf("%zu photos:\n", n);
    std::printf(" single rating: undo median %.4f ms (p95 %.4f), redo median %.4f ms (p95 %.4f), target %.1f ms; %zu wrong\n",
                su, bench::percentile(single.undo_ms, 95), sr, bench::percentile(single.redo_ms, 95), SINGLE_BUDGET_MS,
                single.wrong);
    print_raw("undo", single.undo_ms);
    print_raw("redo", single.redo_ms);
    std::printf(" batch of %zu: undo median %.3f ms (p95 %.3f), redo median %.3f ms (p95 %.3f), target %.1f ms; %zu wrong\n",
                batch, bu, bench::percentile(batched.undo_ms, 95), br, bench::percentile(batched.redo_ms, 95),
                BATCH_BUDGET_MS, batched.wrong);
    print_raw("undo", batched.undo_ms);
    print_raw("redo", batched.redo_ms);
    std::printf(" %zu batches of %zu: heap %.2f MB -> %.2f MB (+%.2f MB, target %.0f MB), history's own count %.2f MB;"
                " made in %.0f ms CPU\n",
                MEMORY_STEPS, batch, heap_before, heap_after, heap_after - heap_before, MEMORY_BUDGET_MB, history_mb,
                fill_ms);
    print_raw("batch undo with the history full", full.undo_ms);
    print_raw("batch redo with the history full", full.redo_ms);
    return {{"n", n},
            {"single_undo_ms", su},
            {"single_redo_ms", sr},
            {"batch_undo_ms", bu},
            {"batch_redo_ms", br},
            {"batch_size", batch},
            {"full_history_batch_undo_ms", bench::median(full.undo_ms)},
            {"full_history_batch_redo_ms", bench::median(full.redo_ms)},
            {"memory_steps", MEMORY_STEPS},
            {"heap_growth_mb", heap_after - heap_before},
            {"history_mb", history_mb},
            {"values_ok", ok},
            {"within_targets", ok && std::max(su, sr) <= SINGLE_BUDGET_MS && std::max(bu, br) <= BATCH_BUDGET_MS &&
                                   heap_after - heap_before <= MEMORY_BUDGET_MB}};
}

int run(const std::vector<std::string>& args) {
    std::vector<size_t> sizes;
    for (const std::string& a : args) sizes.push_back(static_cast<size_t>(std::strtoul(a.c_str(), nullptr, 10)));
    if (sizes.empty()) sizes = {10000, 50000};
    for (size_t n : sizes)
        if (n < 2) {
            std::fprintf(stderr, "usage: tessaron-bench history [N...]  (N >= 2 photos)\n");
            return 2;
        }
    nlohmann::json out = {{"area", "history"}};
    bool ok = true;
    for (size_t n : sizes) {
        nlohmann::json r = run_one(n);
        ok = ok && r["values_ok"].get<bool>();
        out["runs"].push_back(std::move(r));
    }
    std::printf("%s\n", out.dump().c_str());
    return ok ? 0 : 1;
}

const bench::Registrar registrar("history", "[N...]  undo and redo: GUI-thread time and memory (default 10000 50000)", run);

}  // namespace
