// tessaron-bench develop DIR [ROUNDS]: develop renders and preview analyses on real loupe previews
// (long side 2400) of the JPEG photos in DIR, with all thirteen values non-zero:
//   quick     apply_adjustments on the reduced copy (long side 400) on this thread, as the frame of
//             an edit does;
//   full      the full-render job as the process-wide pool runs it, its rows shared with the other
//             pool threads; timed on the pool thread from start to answer;
//   auto      what "Auto" sets off: its values job (auto_params of the preview), then the full
//             render with those values, on the pool one after the other, likewise;
//   analyses  histogram, blur map and clipping maps of one preview on this thread, as
//             a preview job runs them (ImagePipeline); and the sharpness score of the first;
//   edited histogram  the histogram of the preview cropped and adjusted, as the inspector asks
//             for it on the pool when the photo has edits, on this thread;
//   frames    whole-window frames, headless, at 10,000 photos in grid mode: with the inspector
//             showing the selected photo (histogram, thirteen non-zero sliders and the adjusted
//             preview, metadata), CPU time of the frame; and with every photo adjusted, the grid
//             cards showing adjusted thumbnails, wall time of the frame.
// Each is run ROUNDS times per photo (default 10). Prints medians, 95th percentiles and the raw
// times, then one JSON object as its last line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/develop/adjusted_histogram.h"
#include "app/photo_app.h"
#include "bench.h"
#include "bench_sharpness_part.h"
#include "headless_context.h"
#include "decoder/decoder.h"
#include "develop/adjustments.h"
#include "develop/auto_params.h"
#include "develop/blur_map.h"
#include "develop/clip_maps.h"
#include "develop/histogram.h"
#include "develop/render_jobs.h"
#include "common/channel.h"
#include "work/thread_pool.h"
#include "photo_app_test_access.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr double QUICK_TARGET_MS = 2;
constexpr double FULL_TARGET_MS = 40;
constexpr double AUTO_TARGET_MS = 45;
constexpr double ANALYSES_TARGET_MS = 6;
constexpr uint32_t REDUCED_SIDE = 400;

// CPU time of the calling thread: on a shared machine it says what the work itself costs, where the
// wall time also counts the waits for a core.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// CPU time of the whole process, for the jobs whose rows are shared between pool threads.
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Every slider away from 0, at values a photographer might use.
tessaron::AdjustParams all_thirteen() {
    tessaron::AdjustParams p;
    p.brightness = 0.35f;
    p.highlights = -40;
    p.shadows = 30;
    p.whites = 15;
    p.blacks = -12;
    p.contrast = 20;
    p.temperature = 18;
    p.tint = -6;
    p.vibrance = 25;
    p.saturation = 10;
    p.texture = 12;
    p.clarity = 22;
    p.dehaze = 8;
    return p;
}

// The app's reduced copy: nearest neighbour down to at most `side` on the long side.
tessaron::RgbaImage reduced(const tessaron::RgbaImage& full, uint32_t side) {
    const uint32_t w = full.width, h = full.height, longest = std::max(w, h);
    if (longest <= side) return full;
    const float scale = static_cast<float>(side) / static_cast<float>(longest);
    tessaron::RgbaImage out;
    out.width = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<float>(w) * scale));
    out.height = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<float>(h) * scale));
    out.pixels.resize(size_t{out.width} * out.height * 4);
    for (uint32_t y = 0; y < out.height; ++y) {
        const uint32_t sy = std::min<uint32_t>(h - 1, static_cast<uint32_t>(uint64_t{y} * h / out.height));
        for (uint32_t x = 0; x < out.width; ++x) {
            const uint32_t sx = std::min<uint32_t>(w - 1, static_cast<uint32_t>(uint64_t{x} * w / out.width));
            std::copy_n(&full.pixels[(size_t{sy} * w + sx) * 4], 4, &out.pixels[(size_t{y} * out.width + x) * 4]);
        }
    }
    return out;
}

std::vector<std::string> jpeg_files(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Runs `job` (which says whether it succeeded) on the pool and waits for its answer, polling the
// channel as the frame loop does. Returns the time the job took on its thread, and adds the CPU
// time the process spent meanwhile (the job, its helpers and the polling) to `cpu_ms`.
template <class Job>
double on_pool(tessaron::ThreadPool& pool, Job job, bool& ok, std::vector<double>& cpu_ms) {
    const double cpu_start = process_cpu_ms();
    auto [tx, rx] = tessaron::make_channel<std::pair<double, bool>>();
    pool.submit([tx = tx, job] {
        const auto start = Clock::now();
        const bool succeeded = job();
        tx.send({ms_since(start), succeeded});
    });
    for (;;) {
        auto got = rx.try_recv();
        if (got.status == tessaron::RecvStatus::Value) {
            cpu_ms.push_back(process_cpu_ms() - cpu_start);
            ok = ok && got.value->second;
            return got.value->first;
        }
        // Fine enough not to delay the answer, coarse enough not to take a core from the job.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

struct Series {
    const char* name;
    double target_ms;
    std::vector<double> ms;
    std::vector<double> cpu_ms;
};

void print_series(const Series& s) {
    std::printf("%-22s median %6.2f ms  p95 %6.2f ms  (target %.0f ms, %zu runs)", s.name, bench::median(s.ms),
                bench::percentile(s.ms, 95), s.target_ms, s.ms.size());
    if (!s.cpu_ms.empty()) std::printf("; CPU time median %.2f ms", bench::median(s.cpu_ms));
    // (CPU time: of this thread for the work done here, of the whole process for the pool jobs.)
    std::printf("\n  raw:");
    for (double v : s.ms) std::printf(" %.2f", v);
    std::printf("\n");
}

constexpr double INSPECTOR_FRAME_TARGET_MS = 3;
constexpr double ADJUSTED_GRID_FRAME_TARGET_MS = 7;
constexpr size_t FRAME_PHOTOS = 10'000;
constexpr int FRAMES = 300;

struct FrameFigures {
    Series inspector{"inspector frame (CPU)", INSPECTOR_FRAME_TARGET_MS, {}, {}};
    Series adjusted_grid{"adjusted grid frame", ADJUSTED_GRID_FRAME_TARGET_MS, {}, {}};
    std::vector<double> inspector_wall_ms;
};

void run_frame(tessaron::PhotoApp& app) {
    ImGui::NewFrame();
    app.update(tessaron::FrameInput{});
    ImGui::Render();
}

// Whole-window frames of the application, headless, over FRAME_PHOTOS photos in memory. Jobs run
// at once on this thread (the preview of the selected photo and the adjusted thumbnails come back
// in the next frame), so what is timed afterwards is the frame's own work.
FrameFigures frame_figures(const tessaron::RgbaImage& preview, const tessaron::AdjustParams& values) {
    FrameFigures fig;
    tessaron::ui::HeadlessContext context;
    tessaron::AppServices services = tessaron::AppServices::real();
    services.run_in_pool = [](std::function<void()> job) { job(); };
    services.recent_folders_file.reset();
    services.session_file.reset();  // a run never becomes the user's session
    services.start_folder_picker = [] {
        return tessaron::FolderPickPoll([] { return std::optional<std::optional<std::string>>(std::optional<std::string>()); });
    };
    services.load_preview = [&preview](const std::string&) -> tessaron::Result<tessaron::RgbaImage> { return preview; };
    const tessaron::RgbaImage thumb = reduced(preview, 256);
    services.load_thumbnail = [&thumb](const std::string&) -> tessaron::Result<tessaron::RgbaImage> { return thumb; };
    services.read_exif = [](const std::string&) {
        tessaron::ExifSummary s;
        s.camera = "Canon EOS R5";
        s.lens = "RF 24-70mm F2.8 L IS USM";
        s.f_number = 2.8;
        s.exposure = "1/250";
        s.iso = 400;
        s.focal_mm = 50;
        s.date = "2024-05-17 14:30:05";
        s.width = 8192;
        s.height = 5464;
        return s;
    };
    tessaron::PhotoApp app(std::make_unique<tessaron::RecordingTextures>(), services);
    std::vector<std::string> photos;
    for (size_t i = 0; i < FRAME_PHOTOS; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "/bench/IMG_%05zu.JPG", i);
        photos.emplace_back(name);
    }
    tessaron::PhotoAppTestAccess::show_photos(app, photos);
    // Thumbnails of the cards on screen, as the decode workers would deliver them.
    auto [tx, rx] = tessaron::make_channel<tessaron::DecodeResult>();
    tessaron::PhotoAppTestAccess::attach_decode_queue(app, nullptr, std::move(rx));
    for (size_t i = 0; i < 64; ++i) tx.send(tessaron::DecodeResult{photos[i], thumb});
    app.set_adjustments(photos[0], values);
    for (int i = 0; i < 10; ++i) run_frame(app);  // thumbnails, preview, analyses, quick render
    for (int i = 0; i < FRAMES; ++i) {
        const auto start = Clock::now();
        const double cpu = thread_cpu_ms();
        run_frame(app);
        // CPU time is this series' figure: the wall time also counts the other builds on the machine.
        fig.inspector.ms.push_back(thread_cpu_ms() - cpu);
        fig.inspector_wall_ms.push_back(ms_since(start));
    }

    tessaron::AdjustParams v = values;
    for (size_t i = 0; i < FRAME_PHOTOS; ++i) {
        v.brightness = 0.0001f * static_cast<float>(i + 1);
        app.set_adjustments(photos[i], v);
    }
    for (int i = 0; i < 20; ++i) run_frame(app);  // the adjusted thumbnails on screen arrive
    for (int i = 0; i < FRAMES; ++i) {
        const auto start = Clock::now();
        const double cpu = thread_cpu_ms();
        run_frame(app);
        fig.adjusted_grid.ms.push_back(ms_since(start));
        fig.adjusted_grid.cpu_ms.push_back(thread_cpu_ms() - cpu);
    }
    std::printf("adjusted thumbnails kept: %zu\n", app.develop().state().grid_renders.size());
    return fig;
}

double load_average() {
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    return load;
}

int run(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "usage: tessaron-bench develop DIR [ROUNDS]\n");
        return 2;
    }
    const int rounds = args.size() == 2 ? std::max(1, std::atoi(args[1].c_str())) : 10;
    std::vector<std::shared_ptr<const tessaron::RgbaImage>> previews;
    std::vector<tessaron::RgbaImage> small;
    for (const std::string& path : jpeg_files(args[0])) {
        auto preview = tessaron::decoder::load_preview(path);
        if (!preview.ok()) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), preview.error().c_str());
            return 1;
        }
        small.push_back(reduced(*preview, REDUCED_SIDE));
        previews.push_back(std::make_shared<const tessaron::RgbaImage>(std::move(preview).value()));
    }
    if (previews.empty()) {
        std::fprintf(stderr, "no JPEG photos in %s\n", args[0].c_str());
        return 1;
    }

    tessaron::ThreadPool& pool = tessaron::ThreadPool::global();
    const tessaron::Parallelism shared_rows{[&pool](std::function<void()> job) { pool.submit(std::move(job)); },
                                            pool.size() - 1};
    const tessaron::AdjustParams values = all_thirteen();
    const tessaron::PreviewLoader no_loader;  // the pixels are always given, as in the loupe

    Series quick{"quick render", QUICK_TARGET_MS, {}, {}};
    Series full{"full render job", FULL_TARGET_MS, {}, {}};
    Series automatic{"automatic job", AUTO_TARGET_MS, {}, {}};
    Series analyses{"three analyses", ANALYSES_TARGET_MS, {}, {}};
    Series edited_histogram{"edited histogram", ANALYSES_TARGET_MS, {}, {}};
    const std::optional<tessaron::CropRect> crop = tessaron::CropRect{0.1f, 0.15f, 0.85f, 0.9f};
    Series one_thread{"full render, 1 thread", FULL_TARGET_MS, {}, {}};
    std::vector<double> warm_up;
    bool ok = true;
    size_t checksum = 0;  // keeps the results alive in the optimiser's eyes

    for (size_t i = 0; i < previews.size(); ++i) {
        const auto& preview = previews[i];
        // One untimed pass of each warms the caches and the pool threads.
        checksum += tessaron::apply_adjustments(small[i], values).pixels[0];
        on_pool(pool, [&] { return tessaron::run_full_render({"p", values, preview, 1}, no_loader, shared_rows).image.ok(); }, ok, warm_up);
        for (int r = 0; r < rounds; ++r) {
            auto start = Clock::now();
            double cpu = thread_cpu_ms();
            checksum += tessaron::apply_adjustments(small[i], values).pixels[0];
            quick.ms.push_back(ms_since(start));
            quick.cpu_ms.push_back(thread_cpu_ms() - cpu);

            full.ms.push_back(on_pool(
                pool, [&] { return tessaron::run_full_render({"p", values, preview, 1}, no_loader, shared_rows).image.ok(); }, ok, full.cpu_ms));
            automatic.ms.push_back(on_pool(
                pool,
                [&] {
                    const tessaron::AdjustParams proposed = tessaron::auto_params(*preview);
                    return tessaron::run_full_render({"p", proposed, preview, 1}, no_loader, shared_rows).image.ok();
                },
                ok, automatic.cpu_ms));

            start = Clock::now();
            cpu = thread_cpu_ms();
            const auto histogram = tessaron::compute_histogram(*preview);
            const auto blur = tessaron::compute_blur_map(*preview);
            const auto clip = tessaron::compute_clip_maps(*preview);
            analyses.ms.push_back(ms_since(start));
            analyses.cpu_ms.push_back(thread_cpu_ms() - cpu);
            checksum += histogram.channels[0][10] + blur.values.size() + clip.highlights.size();

            start = Clock::now();
            cpu = thread_cpu_ms();
            checksum += tessaron::adjusted_histogram(*preview, values, crop).channels[1][100];
            edited_histogram.ms.push_back(ms_since(start));
            edited_histogram.cpu_ms.push_back(thread_cpu_ms() - cpu);

            start = Clock::now();
            cpu = thread_cpu_ms();
            checksum += tessaron::apply_adjustments(*preview, values).pixels[0];
            one_thread.ms.push_back(ms_since(start));
            one_thread.cpu_ms.push_back(thread_cpu_ms() - cpu);
        }
    }

    FrameFigures frames = frame_figures(*previews[0], values);
    const bench::SharpnessTiming sharpness = bench::measure_sharpness(*previews[0], rounds);

    std::printf("develop on %zu previews of %s (%u x %u first), %d rounds each; pool of %zu threads; load average %.2f\n",
                previews.size(), args[0].c_str(), previews[0]->width, previews[0]->height, rounds, pool.size(),
                load_average());
    std::printf("reduced copy %u x %u\n", small[0].width, small[0].height);
    for (const Series* s : {&quick, &full, &automatic, &analyses, &edited_histogram, &one_thread, &frames.inspector, &frames.adjusted_grid})
        print_series(*s);
    bench::print_sharpness(sharpness);
    if (!ok) std::printf("some jobs failed\n");
    std::printf("(checksum %zu)\n", checksum);

    const json out = {{"command", "develop"},
                      {"photos", previews.size()},
                      {"rounds", rounds},
                      {"quick_ms", bench::median(quick.ms)},
                      {"quick_p95_ms", bench::percentile(quick.ms, 95)},
                      {"full_ms", bench::median(full.ms)},
                      {"full_p95_ms", bench::percentile(full.ms, 95)},
                      {"auto_ms", bench::median(automatic.ms)},
                      {"auto_p95_ms", bench::percentile(automatic.ms, 95)},
                      {"analyses_ms", bench::median(analyses.ms)},
                      {"analyses_p95_ms", bench::percentile(analyses.ms, 95)},
                      {"edited_histogram_ms", bench::median(edited_histogram.ms)},
                      {"edited_histogram_p95_ms", bench::percentile(edited_histogram.ms, 95)},
                      {"full_one_thread_ms", bench::median(one_thread.ms)},
                      {"quick_cpu_ms", bench::median(quick.cpu_ms)},
                      {"full_cpu_ms", bench::median(full.cpu_ms)},
                      {"auto_cpu_ms", bench::median(automatic.cpu_ms)},
                      {"analyses_cpu_ms", bench::median(analyses.cpu_ms)},
                      {"full_one_thread_cpu_ms", bench::median(one_thread.cpu_ms)},
                      {"inspector_frame_ms", bench::median(frames.inspector.ms)},
                      {"inspector_frame_p95_ms", bench::percentile(frames.inspector.ms, 95)},
                      {"inspector_frame_wall_ms", bench::median(frames.inspector_wall_ms)},
                      {"adjusted_grid_frame_ms", bench::median(frames.adjusted_grid.ms)},
                      {"adjusted_grid_frame_p95_ms", bench::percentile(frames.adjusted_grid.ms, 95)},
                      {"adjusted_grid_frame_cpu_ms", bench::median(frames.adjusted_grid.cpu_ms)},
                      {"adjusted_grid_frame_cpu_p95_ms", bench::percentile(frames.adjusted_grid.cpu_ms, 95)},
                      {"sharpness_ms", sharpness.sharpness_ms},
                      {"load_average", load_average()}};
    std::printf("%s\n", out.dump().c_str());
    return ok ? 0 : 1;
}

const bench::Registrar registrar("develop", "DIR [ROUNDS]  develop renders and preview analyses on 2400-pixel previews", run);

}  // namespace
