// tessaron-bench copy DIR: the copy job over every file of DIR into a fresh folder beside it.
// tessaron-bench export FILE: the JPEG export of one photo at "Origine" and at 2048, with the
//   decode, resample and encode steps timed apart as the whole-picture way runs them (an upright
//   JPEG file is exported with them side by side, so the whole is less than their sum); and the
//   same photo with a crop and five adjustments applied ("edits_origine", "edits_2048"), timed
//   beside `djpeg | cjpeg -quality 85 -sample 1x1` of the file in the same run, with the peak
//   RSS growth those exports cause (measured before anything holds a whole picture).
// tessaron-bench ingest DIR: the ingest job over the photos of DIR with a backup, into two fresh
//   folders.
// tessaron-bench rename N: the rename dialog's work at N targets: an unchanged plan (each frame;
//   also with a copy of the targets), a re-plan (the template changed), run_rename itself on N
//   real (empty) files, and whole headless window frames (GUI-thread CPU) with the "Renommer par
//   lot" window open over N displayed photos, beside the same frames with it closed.
// Each mode runs 5 times, prints its raw times and, as its last line, one JSON object with the
// median seconds. The reference tools and the ratios are in run_transfer.sh.
#include <imgui.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/photo_app.h"
#include "bench.h"
#include "catalog/photo_list.h"
#include "headless_context.h"
#include "decoder/decoder.h"
#include "decoder/resample.h"
#include "transfer/export.h"
#include "transfer/ingest.h"
#include "transfer/rename.h"
#include "transfer/transfer_job.h"
#include "photo_app_test_access.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
using namespace tessaron;

constexpr int RUNS = 5;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A fresh folder beside `near` (same file system as the corpus), removed on destruction.
struct ScratchDir {
    fs::path path;
    explicit ScratchDir(const fs::path& near, const std::string& what) {
        for (int i = 0;; ++i) {
            path = near.parent_path() / (".bench-" + what + "-" + std::to_string(i));
            if (fs::create_directory(path)) break;
        }
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::vector<fs::path> files_of(const fs::path& dir, bool photos_only) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && (!photos_only || is_supported_photo(e.path().string()))) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Runs a job to its end, counting its errors.
size_t drain(TransferHandle handle) {
    size_t errors = 0;
    for (;;) {
        auto r = handle.progress().try_recv();
        if (r.status == RecvStatus::Disconnected) break;
        if (r.status == RecvStatus::Empty) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if (r.value->error) ++errors;
        if (r.value->finished) break;
    }
    handle.join();
    return errors;
}

void print_runs(const char* what, const std::vector<double>& runs) {
    std::printf("%s runs (s):", what);
    for (double r : runs) std::printf(" %.4f", r);
    std::printf("  median %.4f\n", bench::median(runs));
}

int run_copy(const std::vector<std::string>& args) {
    if (args.size() != 1) return std::fprintf(stderr, "usage: tessaron-bench copy DIR\n"), 2;
    const fs::path dir = args[0];
    const auto files = files_of(dir, false);
    uint64_t bytes = 0;
    for (const auto& f : files) bytes += fs::file_size(f);
    std::vector<double> runs;
    size_t errors = 0;
    for (int r = 0; r < RUNS; ++r) {
        ScratchDir out(dir, "copy");
        TransferJob job;
        job.kind = TransferKind::Copy;
        job.destination = out.path;
        job.include_xmp = false;
        for (const auto& f : files) job.items.push_back({f, {}});
        const auto start = Clock::now();
        errors += drain(start_transfer(std::move(job)));
        runs.push_back(seconds_since(start));
    }
    std::printf("copy: %zu files, %.1f MB, %zu errors\n", files.size(), bytes / 1e6, errors);
    print_runs("copy", runs);
    std::printf("%s\n", json{{"mode", "copy"}, {"files", files.size()}, {"bytes", bytes}, {"errors", errors},
                             {"runs_s", runs}, {"median_s", bench::median(runs)}}
                            .dump()
                            .c_str());
    return errors ? 1 : 0;
}

int run_export(const std::vector<std::string>& args) {
    if (args.size() != 1) return std::fprintf(stderr, "usage: tessaron-bench export FILE\n"), 2;
    const fs::path file = args[0];
    json out{{"mode", "export"}};

    // The applied-edits exports first: the peak RSS is still the process's own before them.
    const double rss_before = bench::peak_rss_mb();
    TransferItem edited{file, {}, {}, CropRect{0.05f, 0.1f, 0.95f, 0.9f}};
    edited.adjustments.brightness = 0.4f;
    edited.adjustments.contrast = 20;
    edited.adjustments.clarity = 25;
    edited.adjustments.temperature = 10;
    edited.adjustments.vibrance = 20;
    std::vector<double> reference;
    for (uint32_t side : {0u, 2048u}) {
        std::vector<double> runs;
        for (int r = 0; r < RUNS; ++r) {
            ScratchDir dst(file, "export");
            TransferJob job;
            job.kind = TransferKind::Export;
            job.destination = dst.path;
            job.long_side = side;
            job.quality = 85;
            const auto start = Clock::now();
            auto written = export_item(edited, job);
            runs.push_back(seconds_since(start));
            if (!written) return std::fprintf(stderr, "export failed: %s\n", written.error().c_str()), 1;
            if (side == 0) {
                // The reference pipeline on the same file, alternating with ours.
                const std::string command = "djpeg '" + file.string() + "' | cjpeg -quality 85 -sample 1x1 > '" +
                                            (dst.path / "reference.jpg").string() + "'";
                const auto t0 = Clock::now();
                if (std::system(command.c_str()) != 0) return std::fprintf(stderr, "djpeg | cjpeg failed\n"), 1;
                reference.push_back(seconds_since(t0));
            }
        }
        const std::string key = side ? "edits_2048" : "edits_origine";
        std::printf("export %s (crop and five adjustments):\n", key.c_str());
        print_runs("  whole export_item", runs);
        out[key] = {{"runs_s", runs}, {"median_s", bench::median(runs)}};
    }
    const double rss_growth = bench::peak_rss_mb() - rss_before;
    print_runs("djpeg | cjpeg", reference);
    const double ref = bench::median(reference);
    out["reference"] = {{"runs_s", reference}, {"median_s", ref}};
    out["edits_peak_rss_growth_mb"] = rss_growth;
    out["edits_origine"]["ratio"] = out["edits_origine"]["median_s"].get<double>() / ref;
    out["edits_2048"]["ratio"] = out["edits_2048"]["median_s"].get<double>() / ref;
    std::printf("edits: origine %.3f× (target <= 1.6), 2048 %.3f× (target <= 1.3) the reference; peak RSS growth %.1f MB "
                "(target <= 64)\n",
                out["edits_origine"]["ratio"].get<double>(), out["edits_2048"]["ratio"].get<double>(), rss_growth);

    for (uint32_t side : {0u, 2048u}) {
        std::vector<double> runs, decode, resample, encode;
        for (int r = 0; r < RUNS; ++r) {
            ScratchDir dst(file, "export");
            TransferJob job;
            job.kind = TransferKind::Export;
            job.destination = dst.path;
            job.long_side = side;
            job.quality = 85;
            auto start = Clock::now();
            auto written = export_item(file, job);
            runs.push_back(seconds_since(start));
            if (!written) return std::fprintf(stderr, "export failed: %s\n", written.error().c_str()), 1;

            // The steps timed apart, one after the other on a picture held whole.
            start = Clock::now();
            auto image = decoder::decode_photo(file, true);
            decode.push_back(seconds_since(start));
            if (!image) return 1;
            const auto size = export_size(image->width, image->height, side);
            start = Clock::now();
            decoder::DecodedImage scaled = size.width != image->width
                                               ? decoder::resize(*image, size.width, size.height,
                                                                 decoder::ResampleFilter::Lanczos3)
                                               : std::move(*image);
            resample.push_back(seconds_since(start));
            start = Clock::now();
            auto bytes = encode_export_jpeg(scaled, 85);
            encode.push_back(seconds_since(start));
        }
        const std::string key = side ? "2048" : "origine";
        std::printf("export %s:\n", key.c_str());
        print_runs("  whole export_item", runs);
        print_runs("  decode", decode);
        print_runs("  resample", resample);
        print_runs("  encode", encode);
        out[key] = {{"runs_s", runs},
                    {"median_s", bench::median(runs)},
                    {"decode_s", bench::median(decode)},
                    {"resample_s", bench::median(resample)},
                    {"encode_s", bench::median(encode)}};
    }
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

int run_ingest_bench(const std::vector<std::string>& args) {
    if (args.size() != 1) return std::fprintf(stderr, "usage: tessaron-bench ingest DIR\n"), 2;
    const fs::path dir = args[0];
    std::atomic<bool> no{false};
    auto files = scan_source(dir, no);
    sort_ingest_files(files);
    uint64_t bytes = 0;
    for (const auto& f : files) bytes += fs::file_size(f);
    std::vector<double> runs;
    size_t errors = 0;
    for (int r = 0; r < RUNS; ++r) {
        ScratchDir main(dir, "ingest"), backup(dir, "backup");
        IngestJob job;
        job.files = files;
        job.destination = main.path;
        job.backup = backup.path;
        const auto start = Clock::now();
        errors += drain(start_ingest(std::move(job)));
        runs.push_back(seconds_since(start));
    }
    std::printf("ingest with backup: %zu files, %.1f MB, %zu errors\n", files.size(), bytes / 1e6, errors);
    print_runs("ingest", runs);
    std::printf("%s\n", json{{"mode", "ingest"}, {"files", files.size()}, {"bytes", bytes}, {"errors", errors},
                             {"runs_s", runs}, {"median_s", bench::median(runs)}}
                            .dump()
                            .c_str());
    return errors ? 1 : 0;
}

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Frames of the whole window over `n` photos in memory, each with a summary, all displayed; the
// CPU time of each frame with the rename window closed, then open on "Photos affichées".
std::pair<std::vector<double>, std::vector<double>> rename_window_frames(size_t n) {
    tessaron::ui::HeadlessContext context;
    Clock::time_point fake_now = Clock::now();
    AppServices services = AppServices::real();
    services.now = [&fake_now] { return fake_now; };
    services.run_in_pool = [](std::function<void()>) {};
    services.recent_folders_file.reset();
    services.session_file.reset();  // a run never becomes the user's session
    PhotoApp app(std::make_unique<RecordingTextures>(), services);
    std::vector<ImageEntry> photos;
    for (size_t i = 0; i < n; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "/bench/rename/IMG_%05zu.JPG", i);
        photos.emplace_back(name);
    }
    PhotoAppTestAccess::show_photos(app, photos);
    for (const auto& p : photos) {
        ExifSummary s;
        s.date = "2024-05-17 14:30:05";
        s.camera = "Canon EOS R5";
        PhotoAppTestAccess::store_exif_summary(app, p, s);
    }
    auto frames = [&](int count) {
        std::vector<double> ms;
        for (int i = 0; i < count; ++i) {
            const double c0 = thread_cpu_ms();
            ImGui::NewFrame();
            app.update({});
            ImGui::Render();
            fake_now += std::chrono::microseconds(16667);
            ms.push_back(thread_cpu_ms() - c0);
        }
        return ms;
    };
    app.select(0);
    frames(30);
    auto closed = frames(120);
    TransferDesk& desk = app.transfers();
    desk.settings().rename_target = TargetScope::Displayed;
    desk.settings().rename_template = "{date}_{seq:5}";
    desk.settings().show_rename = true;
    frames(30);
    auto open = frames(120);
    if (desk.rename_plan().entries.size() != n) std::fprintf(stderr, "warning: the plan has %zu entries\n", desk.rename_plan().entries.size());
    return {closed, open};
}

int run_rename_bench(const std::vector<std::string>& args) {
    const size_t n = args.empty() ? 5000 : std::stoul(args[0]);
    char templ_dir[] = "/tmp/tessaron-rename-bench-XXXXXX";
    if (!mkdtemp(templ_dir)) return 1;
    const fs::path dir = templ_dir;
    // Removed on every way out, an early failure included.
    struct RemoveAtEnd {
        fs::path dir;
        ~RemoveAtEnd() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } remove_at_end{dir};
    std::vector<RenameTarget> targets;
    for (size_t i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%05zu.JPG", i);
        std::FILE* f = std::fopen((dir / name).c_str(), "w");
        if (f) std::fclose(f);
        ExifSummary s;
        s.date = "2024-05-17 14:30:05";
        s.camera = "Canon EOS R5";
        targets.push_back({dir / name, s, static_cast<uint8_t>(i % 6)});
    }
    std::vector<double> unchanged, unchanged_with_copy, replan, run;
    RenamePlanner planner;
    const char* templates[] = {"{date}_{seq:5}", "{date}-{seq:5}"};
    planner.plan(targets, templates[0], 1);
    for (int r = 0; r < RUNS; ++r) {
        // The user typed a character: a full re-plan.
        const char* templ = templates[(r + 1) % 2];
        auto start = Clock::now();
        const RenamePlan& fresh = planner.plan(targets, templ, 1);
        replan.push_back(seconds_since(start));
        if (fresh.conflicts) return 1;
        // The next frame, nothing changed: the planner compares its inputs and keeps its plan.
        start = Clock::now();
        const RenamePlan& kept = planner.plan(targets, templ, 1);
        unchanged.push_back(seconds_since(start));
        if (kept.conflicts) return 1;
        // The dialog hands the planner a freshly built list each frame: the copy of the targets
        // alone (not the application's lookups that fill it) plus the planner's comparison.
        start = Clock::now();
        const std::vector<RenameTarget> fresh_targets = targets;
        const RenamePlan& kept_again = planner.plan(fresh_targets, templ, 1);
        unchanged_with_copy.push_back(seconds_since(start));
        if (kept_again.conflicts) return 1;
    }
    for (int r = 0; r < RUNS; ++r) {
        const std::string templ = r % 2 ? "a_{seq:5}" : "b_{seq:5}";
        const auto start = Clock::now();
        RenameResult result = run_rename(targets, templ, 1);
        run.push_back(seconds_since(start));
        if (!result.errors.empty() || result.moved.size() != n) return std::fprintf(stderr, "rename failed\n"), 1;
        for (size_t i = 0; i < n; ++i) targets[i].path = result.moved[i].second;
    }
    const auto [closed_ms, open_ms] = rename_window_frames(n);
    std::printf("rename, %zu targets\n", n);
    print_runs("  unchanged plan (one frame)", unchanged);
    print_runs("  unchanged plan, targets copied first", unchanged_with_copy);
    print_runs("  re-plan", replan);
    print_runs("  run_rename", run);
    std::printf("  window frames, CPU ms (120 each; at 60 frames a second the plan is remade every 15th):\n"
                "    closed: median %.3f, p95 %.3f\n    open:   median %.3f, p95 %.3f, max %.3f\n",
                bench::median(closed_ms), bench::percentile(closed_ms, 95), bench::median(open_ms),
                bench::percentile(open_ms, 95), *std::max_element(open_ms.begin(), open_ms.end()));
    std::printf("%s\n", json{{"mode", "rename"},
                             {"targets", n},
                             {"unchanged_runs_s", unchanged},
                             {"unchanged_median_s", bench::median(unchanged)},
                             {"unchanged_with_copy_runs_s", unchanged_with_copy},
                             {"unchanged_with_copy_median_s", bench::median(unchanged_with_copy)},
                             {"replan_runs_s", replan},
                             {"replan_median_s", bench::median(replan)},
                             {"run_rename_runs_s", run},
                             {"run_rename_median_s", bench::median(run)},
                             {"frame_closed_median_ms", bench::median(closed_ms)},
                             {"frame_open_median_ms", bench::median(open_ms)},
                             {"frame_open_p95_ms", bench::percentile(open_ms, 95)},
                             {"frame_open_runs_ms", open_ms}}
                            .dump()
                            .c_str());
    return 0;
}

const bench::Registrar copy_command("copy", "DIR  copy job over the files of DIR", run_copy);
const bench::Registrar export_command("export", "FILE  JPEG export at Origine and 2048", run_export);
const bench::Registrar ingest_command("ingest", "DIR  ingest with backup of the photos of DIR", run_ingest_bench);
const bench::Registrar rename_command("rename", "[N]  rename plan and run at N targets (default 5000)", run_rename_bench);

}  // namespace
