// tessaron-bench zoom FILE [FILE...]: the loupe's real pixels, on camera JPEGs (24 MP is the
// case that matters). The real PhotoApp runs headless with its real decoders and thread pool on a
// temporary folder of links to the files, the loupe at fit on a photo whose preview is shown.
// Measured, RUNS times each, in real time with frames drawn back to back:
//   z_to_pixels_ms: from the frame that takes Z to the first frame drawing every full-resolution
//     tile of the view (the region decode of what is on screen);
//   step_at_1to1_ms: from the frame that takes Right at 1:1 to the first frame drawing every tile
//     of the next photo's view at the real scale kept;
//   sharpness_ms: the burst ranking's score of the first file's loupe preview, on one thread.
// Beside them, in the same run: djpeg of the whole file (-scale 1/1) and, for the region the
// loupe decoded, jpegtran -crop then djpeg of the cropped file (the command-line way to the same
// pixels). Files whose EXIF orientation turns them are measured too, but the reference region is
// cut from the stored picture; use upright files for a like-for-like comparison. Printed: each
// measure's median and raw times, the targets, then one JSON object as the last line.
#include <imgui.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/images/image_pipeline.h"
#include "app/photo_app.h"
#include "app/ui/layout.h"
#include "bench.h"
#include "bench_sharpness_part.h"
#include "develop/real_pixels.h"
#include "headless_context.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int RUNS = 10;
constexpr auto FRAME_GAP = std::chrono::milliseconds(1);
constexpr auto TIMEOUT = std::chrono::seconds(30);

double ms_since(Clock::time_point a) { return std::chrono::duration<double, std::milli>(Clock::now() - a).count(); }

// Runs a program without a shell, its output thrown away; the wall-clock milliseconds it took, or
// a negative figure when it failed.
double timed_run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    const double ms = ms_since(t0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

void print_series(const char* name, const std::vector<double>& v) {
    std::printf("%-22s median %7.1f ms; raw:", name, bench::median(v));
    for (double x : v) std::printf(" %.1f", x);
    std::printf("\n");
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: tessaron-bench zoom FILE [FILE...]\n");
        return 2;
    }
    for (const auto& a : args)
        if (!fs::is_regular_file(a)) {
            std::fprintf(stderr, "not a file: %s\n", a.c_str());
            return 2;
        }
    // Two photos a run (the one zoomed, the one stepped to) and one to start from.
    const fs::path work = bench::make_linked_folder("tessaron-zoom", args, 2 * RUNS + 2);
    if (work.empty()) return 1;
    const std::string cropped = (work / "region.jpg").string();

    std::vector<double> z_ms, step_ms, whole_ms, region_ms;
    int status = 0;
    {
        tessaron::ui::HeadlessContext context;
        tessaron::PhotoApp app(std::make_unique<tessaron::RecordingTextures>());
        ImGuiIO& io = ImGui::GetIO();
        auto frame = [&](std::vector<tessaron::KeyPress> keys = {}) {
            tessaron::FrameInput input;
            input.keys = std::move(keys);
            io.DeltaTime = 0.016f;
            ImGui::NewFrame();
            app.update(input);
            ImGui::Render();
        };
        auto until = [&](const auto& done) {
            const auto t0 = Clock::now();
            while (!done()) {
                if (Clock::now() - t0 > TIMEOUT) return false;
                std::this_thread::sleep_for(FRAME_GAP);
                frame();
            }
            return true;
        };
        const tessaron::LoupeView& lv = app.loupe;
        auto all_tiles_drawn = [&] { return lv.tiles_wanted > 0 && lv.tiles_drawn == lv.tiles_wanted; };
        // The photo shown with its preview, its size known, and the pool idle (the bursts' sharpness
        // pass done too).
        auto settled = [&](const std::string& path) {
            const auto& c = app.images().caches();
            return lv.photo == path && lv.drawn == tessaron::LoupeView::Drawn::preview &&
                   app.images().tiles().full_size(path) && c.preview_pending.empty() && !app.images().tiles().awaiting() &&
                   !app.images().sharpness().busy();
        };

        app.open_folder((work / "folder").string());
        frame();
        const std::vector<std::string> visible = app.nav().visible;
        if (visible.size() < 2 * RUNS + 2) {
            std::fprintf(stderr, "the folder shows %zu photos\n", visible.size());
            fs::remove_all(work);
            return 1;
        }
        app.select(0);
        app.open_loupe();
        for (int run = 0; run < RUNS && status == 0; ++run) {
            const std::string& zoomed = visible[static_cast<size_t>(2 * run)];
            const std::string& next = visible[static_cast<size_t>(2 * run + 1)];
            if (!until([&] { return settled(zoomed); })) {
                std::fprintf(stderr, "run %d: the preview of %s never came\n", run, zoomed.c_str());
                status = 1;
                break;
            }
            // Quiet for a moment, as a photographer looks before pressing Z: the photo rests, the
            // neighbours' previews it then asks for are decoded, and the pool is idle again.
            for (int i = 0; i < 20; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                frame();
            }
            until([&] { return settled(zoomed); });
            auto t0 = Clock::now();
            frame({tessaron::KeyPress{tessaron::keys::Z}});
            if (!until(all_tiles_drawn)) {
                std::fprintf(stderr, "run %d: Z never showed the file's pixels\n", run);
                status = 1;
                break;
            }
            z_ms.push_back(ms_since(t0));
            const float scale_after_z = lv.shown_real_scale;
            const size_t tiles_after_z = lv.tiles_wanted;

            // The region those tiles cover, for the command-line reference.
            const auto full = *app.images().tiles().full_size(zoomed);
            const tessaron::ui::Rect area = tessaron::ui::panel_layout(app).central;
            const tessaron::ImagePlacement p = tessaron::place_fitted(lv.fit.fitted_w, lv.fit.fitted_h, area.width(),
                                                                      area.height(), lv.zoom, 1e9f, lv.pan);
            const tessaron::ViewInImage view =
                tessaron::view_in_image({area.min.x, area.min.y}, {area.max.x, area.max.y},
                                        {area.min.x + p.min.x, area.min.y + p.min.y},
                                        {area.min.x + p.max.x, area.min.y + p.max.y}, {0, 0}, {1, 1}, full.width,
                                        full.height);
            const tessaron::TileRect region = tessaron::tiles_bounds(
                tessaron::tiles_covering(view, full.width, full.height), full.width, full.height);

            t0 = Clock::now();
            frame({tessaron::KeyPress{tessaron::keys::RIGHT}});
            if (!until([&] { return lv.photo == next && all_tiles_drawn(); })) {
                std::fprintf(stderr, "run %d: the step at 1:1 never showed the file's pixels\n", run);
                status = 1;
                break;
            }
            step_ms.push_back(ms_since(t0));
            if (std::abs(lv.shown_real_scale - 1.0f) > 0.01f || std::abs(scale_after_z - 1.0f) > 0.01f) {
                std::fprintf(stderr, "run %d: the real scale was %.3f after Z and %.3f after the step\n", run,
                             static_cast<double>(scale_after_z), static_cast<double>(lv.shown_real_scale));
                status = 1;
            }
            // Back to fit, on to the next run's photo.
            frame({tessaron::KeyPress{tessaron::keys::Z}});
            frame({tessaron::KeyPress{tessaron::keys::RIGHT}});

            // The references, in the same run, on the file behind the link.
            const std::string file = fs::canonical(zoomed).string();
            whole_ms.push_back(timed_run({"djpeg", "-scale", "1/1", "-outfile", "/dev/null", file}));
            const std::string crop = std::to_string(region.width) + "x" + std::to_string(region.height) + "+" +
                                     std::to_string(region.x) + "+" + std::to_string(region.y);
            const auto r0 = Clock::now();
            const bool cut = timed_run({"jpegtran", "-crop", crop, "-outfile", cropped, file}) >= 0;
            const bool decoded = cut && timed_run({"djpeg", "-outfile", "/dev/null", cropped}) >= 0;
            region_ms.push_back(decoded ? ms_since(r0) : -1);
            if (run == 0)
                std::printf("%ux%u file, %s area, region decoded %s (%zu tiles)\n", full.width, full.height,
                            (std::to_string(static_cast<int>(area.width())) + "x" +
                             std::to_string(static_cast<int>(area.height())))
                                .c_str(),
                            crop.c_str(), tiles_after_z);
        }
    }
    fs::remove_all(work);
    if (status != 0) return status;
    if (whole_ms.empty() || whole_ms.front() < 0 || region_ms.front() < 0)
        std::fprintf(stderr, "djpeg or jpegtran failed (libjpeg-turbo-progs installed?)\n");
    print_series("Z to file pixels", z_ms);
    print_series("step at 1:1 to pixels", step_ms);
    print_series("djpeg whole file", whole_ms);
    print_series("jpegtran+djpeg region", region_ms);
    // The burst ranking's score on the first file's loupe preview (one pool job per preview).
    const bench::SharpnessTiming sharpness = bench::measure_sharpness(fs::path(args.front()));
    bench::print_sharpness(sharpness);
    const double z = bench::median(z_ms), step = bench::median(step_ms), whole = bench::median(whole_ms);
    std::printf("targets: Z to pixels <= 150 ms (%s) and <= 0.5 x whole decode = %.1f ms (%s); step at 1:1 <= 200 ms (%s)\n",
                z <= 150 ? "met" : "MISSED", whole / 2, z <= whole / 2 ? "met" : "MISSED", step <= 200 ? "met" : "MISSED");
    nlohmann::json out = {{"z_to_pixels_ms", z},
                          {"step_at_1to1_ms", step},
                          {"whole_decode_ms", whole},
                          {"region_decode_ms", bench::median(region_ms)},
                          {"sharpness_ms", sharpness.error.empty() ? nlohmann::json(sharpness.sharpness_ms)
                                                                   : nlohmann::json(nullptr)}};
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

const bench::Registrar reg("zoom", "FILE [FILE...]  Z to the file's pixels and a step at 1:1, beside djpeg and jpegtran",
                           run);

}  // namespace
