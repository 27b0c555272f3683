// tessaron-bench viewing [N]: whole-window frames, headless, on a folder of N photos (10,000 by
// default), CPU time of the GUI thread per frame (the machine is shared):
//   loupe_frame_ms           the loupe at fit, with its information box;
//   loupe_overlays_fit_frame_ms  the same at fit, every overlay cell on screen;
//   loupe_overlays_frame_ms  the loupe at 8× with "Flou", "Hautes" and "Basses" on, over a preview
//                            of 2400 × 1600 whose 16-pixel cells are white and black in turn, so
//                            that no two neighbouring overlay cells are alike;
//   crop_frame_ms            the crop tool while a corner handle is dragged;
//   compare_frame_ms         the comparison view with four slots of a six-photo burst;
//   filmstrip_frame_ms       the loupe stepping one photo a frame, the filmstrip following it.
// Each prints its median, 95th percentile and raw times; the last line is one JSON object.
// Target: every median at most 3 ms at 10,000 photos and 4 ms at 50,000.
#include <imgui.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/panels/panels.h"
#include "app/photo_app.h"
#include "bench.h"
#include "headless_context.h"
#include "photo_app_test_access.h"

namespace {

using tessaron::Clock;
using tessaron::PhotoApp;

constexpr size_t REFERENCE_N = 10000;
constexpr int FRAMES = 120;

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// White and black 16-pixel cells in turn: every clipping cell is clipped, one way or the other.
tessaron::RgbaImage clipped_preview() {
    tessaron::RgbaImage img;
    img.width = 2400;
    img.height = 1600;
    img.pixels.resize(size_t{img.width} * img.height * 4);
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x) {
            const uint8_t v = ((x / 16 + y / 16) % 2) ? 255 : 0;
            uint8_t* p = &img.pixels[(size_t{y} * img.width + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return img;
}

int run(const std::vector<std::string>& args) {
    const size_t n = args.empty() ? REFERENCE_N : static_cast<size_t>(std::strtoul(args[0].c_str(), nullptr, 10));
    if (n < 8) {
        std::fprintf(stderr, "usage: tessaron-bench viewing [N]  (N >= 8 photos)\n");
        return 2;
    }
    tessaron::ui::HeadlessContext context;
    Clock::time_point fake_now = Clock::now();
    const tessaron::RgbaImage preview = clipped_preview();
    tessaron::AppServices services = tessaron::AppServices::real();
    services.now = [&fake_now] { return fake_now; };
    // Jobs run at once on this thread: every preview is there by the next frame, and the frames
    // measured do no decoding of their own.
    services.run_in_pool = [](std::function<void()> job) { job(); };
    services.load_preview = [&preview](const std::string&) -> tessaron::Result<tessaron::RgbaImage> { return preview; };
    services.read_exif = [](const std::string&) { return tessaron::ExifSummary{}; };
    services.recent_folders_file.reset();
    services.session_file.reset();  // a run never becomes the user's session
    PhotoApp app(std::make_unique<tessaron::RecordingTextures>(), services);

    std::vector<tessaron::ImageEntry> photos;
    for (size_t i = 0; i < n; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "/bench/viewing/IMG_%06zu.jpg", i);
        photos.emplace_back(name);
    }
    tessaron::PhotoAppTestAccess::show_photos(app, photos);
    // Six photos in the middle are a burst.
    const size_t mid = n / 2;
    for (size_t i = 0; i < n; ++i) {
        tessaron::ExifSummary s;
        s.capture_ms = 1'717'236'000'000 + static_cast<int64_t>(i) * (i >= mid && i < mid + 6 ? 100 : 60'000);
        tessaron::PhotoAppTestAccess::store_exif_summary(app, photos[i], s);
    }
    tessaron::PhotoAppTestAccess::recompute_bursts(app);

    ImGuiIO& io = ImGui::GetIO();
    auto frame = [&] {
        const double c0 = thread_cpu_ms();
        ImGui::NewFrame();
        app.update({});
        ImGui::Render();
        fake_now += std::chrono::microseconds(16667);
        return thread_cpu_ms() - c0;
    };
    auto settle = [&] {
        for (int i = 0; i < 30; ++i) frame();
    };
    auto measure = [&](const char* name, const std::function<void(int)>& before_each) {
        std::vector<double> ms;
        for (int i = 0; i < FRAMES; ++i) {
            if (before_each) before_each(i);
            ms.push_back(frame());
        }
        std::printf("%-24s median %.3f ms, p95 %.3f ms; raw:", name, bench::median(ms), bench::percentile(ms, 95));
        for (double v : ms) std::printf(" %.3f", v);
        std::printf("\n");
        return ms;
    };

    nlohmann::json out = {{"n", n}};
    auto record = [&](const char* key, const std::vector<double>& ms) {
        out[key] = {{"median", bench::median(ms)}, {"p95", bench::percentile(ms, 95)}};
    };

    app.select(mid);
    app.open_loupe();
    settle();
    if (!app.images().preview_textures().contains(photos[mid])) std::fprintf(stderr, "warning: the preview did not arrive\n");
    record("loupe_frame_ms", measure("loupe at fit", {}));

    if (!app.develop().state().analyses.count(photos[mid])) std::fprintf(stderr, "warning: no analyses\n");
    // The overlays' worst case too: every cell of the maps on screen.
    app.loupe.show_blur = app.loupe.show_highlights = app.loupe.show_shadows = true;
    settle();
    record("loupe_overlays_fit_frame_ms", measure("loupe at fit, overlays", {}));
    app.loupe.zoom = 8.0f;
    settle();
    record("loupe_overlays_frame_ms", measure("loupe 8x, overlays", {}));
    app.loupe.show_blur = app.loupe.show_highlights = app.loupe.show_shadows = false;

    app.enter_crop();
    settle();
    const tessaron::ui::Rect area = tessaron::ui::panel_layout(app).central;
    // The picture fitted in the area: its bottom-right corner is the handle taken.
    const float fit = std::min(area.width() / 2400.0f, area.height() / 1600.0f);
    const ImVec2 corner((area.min.x + area.max.x + 2400 * fit) / 2, (area.min.y + area.max.y + 1600 * fit) / 2);
    io.MousePos = ImVec2(corner.x - 1, corner.y - 1);
    frame();
    io.MouseDown[0] = true;
    frame();
    record("crop_frame_ms", measure("crop, dragging a handle", [&](int i) {
               io.MousePos = ImVec2(corner.x - 1 - static_cast<float>(i % 40), corner.y - 1 - static_cast<float>(i % 40));
           }));
    io.MouseDown[0] = false;
    frame();
    app.cancel_crop();
    app.loupe.zoom = 1.0f;

    app.toggle_compare();
    settle();
    if (app.nav().compare_columns != 4) std::fprintf(stderr, "warning: %zu slots\n", app.nav().compare_columns);
    record("compare_frame_ms", measure("compare, four slots", {}));
    app.leave_compare();

    app.select(mid - 60);
    app.open_loupe();
    settle();
    record("filmstrip_frame_ms", measure("loupe stepping, filmstrip", [&](int) { app.step(1); }));

    std::printf("%s\n", out.dump().c_str());
    return 0;
}

}  // namespace

const bench::Registrar registrar("viewing", "[N]  loupe, crop tool, comparison and filmstrip frames", run);
