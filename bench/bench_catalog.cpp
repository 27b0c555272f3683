// tessaron-bench catalog [N]: the catalog's work on the GUI thread for a folder of N photos
// (10,000 by default), with the application's real code on an in-memory catalog: no photo is
// decoded, thumbnails are textures that point at nothing, EXIF summaries are filled in directly.
//
// Measured, each as the median of repeated runs, in CPU time of the GUI thread (the machine may be
// shared) except where files are written, which are wall time:
// - refresh_visible with each filter alone, under both sort orders;
// - refresh_visible while a decode pool waits for every thumbnail (the requests are queued again);
// - recompute_bursts, and the quick-collection counters the sidebar asks for every frame;
// - one complete headless frame (all panels) with the grid scrolled to the middle, CPU time;
// - on a real folder of N empty photo files with the catalog's .tessaron.json: opening it, the
//   frame that takes in its sidecars once read, the rating key that starts the first save pass
//   (every XMP sidecar missing), and later rating keys; beside them the sidecar reader's and the
//   writer thread's own times, in wall time.
// Budgets at 10,000 photos: refresh and bursts 5 ms each, a grid frame 3 ms of CPU; they grow
// linearly with N above 10,000. The sidecar figures of the GUI thread: 1 ms whatever N.
#include <imgui.h>
#include <imgui_internal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "headless_context.h"
#include "app/photo_app.h"
#include "bench.h"
#include "catalog/photo_list.h"
#include "photo_app_test_access.h"

namespace {

namespace fs = std::filesystem;
using tessaron::Clock;
using tessaron::PhotoApp;
using tessaron::PhotoAppTestAccess;

constexpr size_t REFERENCE_N = 10000;
constexpr double REFRESH_BUDGET_MS = 5.0;
constexpr double BURSTS_BUDGET_MS = 5.0;
constexpr double FRAME_BUDGET_MS = 3.0;
// What a rating key, the first save pass and taking in the folder's sidecars may cost the GUI
// thread, at any folder size: the disk work is the writer's and the reader's.
constexpr double GUI_SIDECAR_BUDGET_MS = 1.0;

double wall_ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Runs `f` `runs` times; the CPU time of this thread for each run, in milliseconds. The machine
// is shared, so CPU time rather than wall time is the figure that says what the code costs.
std::vector<double> sample(int runs, const std::function<void()>& f) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double start = thread_cpu_ms();
        f();
        ms.push_back(thread_cpu_ms() - start);
    }
    return ms;
}

// A day of shooting as cameras leave it: two bodies, bursts of 3 to 9 frames a few hundred
// milliseconds apart between single frames seconds or minutes apart, a few files without EXIF;
// and the decisions of a photographer half-way through: stars, labels, rejects, tags, IPTC.
void fill_catalog(PhotoApp& app, const fs::path& folder, size_t n) {
    std::mt19937 rng(20240601);
    auto roll = [&](unsigned below) { return static_cast<unsigned>(rng() % below); };
    struct Body {
        const char* camera;
        const char* lens;
        const char* prefix;
    };
    const Body bodies[] = {{"Canon EOS R5", "RF24-105mm F4 L IS USM", "IMG_"},
                           {"NIKON Z 6_2", "NIKKOR Z 70-200mm f/2.8 VR S", "DSC_"}};
    const char* const keywords[] = {"mariage", "église", "famille", "Canonnade", "portrait", "paysage", "Lyon"};
    int64_t t = 1717236000000;  // 2024-06-01 10:00:00
    size_t burst_left = 0;
    std::vector<std::string> photos;
    photos.reserve(n);
    tessaron::MetaMap metas;
    std::vector<std::pair<std::string, tessaron::ExifSummary>> summaries;
    for (size_t i = 0; i < n; ++i) {
        const Body& body = bodies[(i / 500) % 2];
        char name[64];
        std::snprintf(name, sizeof name, "%s%05zu.%s", body.prefix, i, i % 10 == 3 ? "CR3" : "JPG");
        const std::string path = (folder / name).string();
        photos.push_back(path);
        if (burst_left > 0) {
            --burst_left;
            t += 80 + roll(320);
        } else {
            t += 2000 + roll(120000);
            if (roll(100) < 30) burst_left = 2 + roll(7);
        }
        if (roll(100) >= 3) {
            tessaron::ExifSummary s;
            s.capture_ms = t;
            s.camera = body.camera;
            s.lens = body.lens;
            s.f_number = 4.0;
            s.focal_mm = 50;
            s.iso = 100u << roll(6);
            s.exposure = "1/250";
            s.date = "2024-06-01 10:00:00";
            s.width = 8192;
            s.height = 5464;
            summaries.emplace_back(path, std::move(s));
        }
        if (roll(100) < 60) {
            tessaron::ImageMeta& m = metas[path];
            m.stars = static_cast<uint8_t>(roll(6));
            if (roll(4) == 0) m.color = static_cast<tessaron::ColorLabel>(1 + roll(5));
            m.reject = roll(10) == 0;
            m.tagged = roll(10) == 0;
            if (roll(5) == 0) {
                tessaron::IptcData iptc;
                iptc.creator = "Jeanne Photographe";
                iptc.copyright = "© 2024 Jeanne Photographe";
                iptc.headline = "Mariage de Claire et Hugo";
                iptc.caption = "Sortie de l'église sous les confettis";
                iptc.city = "Lyon";
                iptc.country = "France";
                iptc.keywords = {keywords[roll(7)], keywords[roll(7)], keywords[roll(7)]};
                m.iptc = std::move(iptc);
            }
        }
    }
    std::sort(photos.begin(), photos.end(), [](const auto& a, const auto& b) { return tessaron::path_less(a, b); });
    // Shown as if `folder` held them; nothing is saved (the sidecar figures open a copy on disk).
    tessaron::PhotoAppTestAccess::show_photos(app, std::move(photos), std::move(metas), folder.string(), /*saves=*/false);
    for (auto& [path, summary] : summaries) tessaron::PhotoAppTestAccess::store_exif_summary(app, path, std::move(summary));
}

struct Filter {
    const char* name;
    std::function<void(PhotoApp&)> set;
};

void clear_filters(PhotoApp& app) { app.filters = {}; }

std::vector<Filter> filters() {
    return {
        {"none", [](PhotoApp&) {}},
        {"min_rating_3", [](PhotoApp& a) { a.filters.min_rating_on = true; a.filters.min_rating = 3; }},
        {"label_yellow", [](PhotoApp& a) { a.filters.label_filter_on = true; a.filters.label_filter = 2; }},
        {"hide_rejects", [](PhotoApp& a) { a.filters.reject_mode = tessaron::RejectMode::HideRejected; }},
        {"only_rejects", [](PhotoApp& a) { a.filters.reject_mode = tessaron::RejectMode::OnlyRejected; }},
        {"tagged_only", [](PhotoApp& a) { a.filters.tagged_only = true; }},
        // Matches half the folder by camera; the other half is searched field by field.
        {"search_canon", [](PhotoApp& a) { a.filters.search = "CANON"; }},
        // Matches nothing, so every field of every photo is read: the slowest search.
        {"search_no_match", [](PhotoApp& a) { a.filters.search = "zzzz"; }},
        {"burst_grouping", [](PhotoApp& a) { a.filters.group_bursts = true; }},
    };
}

// One frame of the whole interface, as the window runs it.
void run_frame(PhotoApp& app, std::vector<tessaron::KeyPress> keys = {}) {
    ImGui::NewFrame();
    tessaron::FrameInput input;
    input.keys = std::move(keys);
    app.update(input);
    ImGui::Render();
}

struct Budget {
    double scale;
    bool all_ok = true;
    // A budget that grows with the folder.
    const char* verdict(double ms, double budget) { return verdict_fixed(ms, budget * scale); }
    // A budget whatever the folder's size.
    const char* verdict_fixed(double ms, double budget) {
        const bool ok = ms <= budget;
        all_ok = all_ok && ok;
        return ok ? "ok" : "OVER BUDGET";
    }
};

// Opening a folder's sidecars, the first save pass and rating keys on a real folder: what the
// GUI thread pays (budget 1 ms whatever N), and what the reader and the writer take meanwhile.
void sidecar_figures(PhotoApp& catalog, const fs::path& folder, Budget& budget, nlohmann::json& out) {
    for (const auto& p : catalog.folder().photos) std::ofstream(p, std::ios::binary).flush();
    tessaron::save_sidecar(folder, catalog.edits().metas);

    tessaron::AppServices services = tessaron::AppServices::real();
    services.run_in_pool = [](std::function<void()>) {};
    services.recent_folders_file.reset();
    services.session_file.reset();  // a run never becomes the user's session
    PhotoApp app(std::make_unique<tessaron::RecordingTextures>(), services);
    double cpu0 = thread_cpu_ms();
    auto start = Clock::now();
    app.open_folder(folder.string());
    const double open_cpu = thread_cpu_ms() - cpu0;
    // No thumbnail decoding: its drain is measured by the grid figures, not mixed in here.
    tessaron::PhotoAppTestAccess::detach_decode_queue(app);
    // Frames until the reader's answer has been taken in; the frame that takes it in is the one
    // that pays for it.
    double take_in_cpu = 0;
    while (app.folder().sidecars_loading) {
        cpu0 = thread_cpu_ms();
        run_frame(app);
        take_in_cpu = thread_cpu_ms() - cpu0;
        if (app.folder().sidecars_loading) usleep(1000);
    }
    const double loader_ms = wall_ms(start);
    std::printf("open_folder on disk (listing %zu files, reader started): %.2f ms CPU\n", app.folder().photos.size(), open_cpu);
    std::printf("frame taking in the folder's sidecars (%zu records): %.3f ms CPU: %s; the reader took %.1f ms wall\n",
                app.edits().metas.size(), take_in_cpu, budget.verdict_fixed(take_in_cpu, GUI_SIDECAR_BUDGET_MS), loader_ms);

    // The EXIF reader goes over the (empty) files meanwhile; its summaries and the burst pass they
    // start are measured by the figures above, so the keys wait for them to settle.
    while (app.exif().summaries.size() < app.folder().photos.size()) {
        run_frame(app);
        usleep(2000);
    }
    const auto settle = Clock::now() + std::chrono::milliseconds(700);
    while (Clock::now() < settle) {
        run_frame(app);
        usleep(2000);
    }
    // The first decision starts the first save pass, which writes every XMP sidecar.
    std::mt19937 rng(7);
    app.select(rng() % app.nav().visible.size());
    cpu0 = thread_cpu_ms();
    run_frame(app, {tessaron::KeyPress{tessaron::keys::DIGIT_0 + 3, false}});
    const double first_key_cpu = thread_cpu_ms() - cpu0;
    start = Clock::now();
    const bool first_saved = app.flush_sidecars(std::chrono::minutes(30));
    const double first_pass_ms = wall_ms(start);
    std::printf("first rating key, which starts the first save pass: %.3f ms CPU: %s; the writer's pass (every XMP "
                "sidecar) took %.0f ms wall%s\n",
                first_key_cpu, budget.verdict_fixed(first_key_cpu, GUI_SIDECAR_BUDGET_MS), first_pass_ms,
                first_saved ? "" : " AND FAILED");

    std::vector<double> key_cpu, writer_ms;
    for (int i = 0; i < 40; ++i) {
        app.select(rng() % app.nav().visible.size());
        const int digit = static_cast<int>(rng() % 6);
        cpu0 = thread_cpu_ms();
        run_frame(app, {tessaron::KeyPress{tessaron::keys::DIGIT_0 + digit, false}});
        key_cpu.push_back(thread_cpu_ms() - cpu0);
        start = Clock::now();
        if (!app.flush_sidecars()) std::fprintf(stderr, "a save pass failed: %s\n", app.save_status().error.c_str());
        writer_ms.push_back(wall_ms(start));
    }
    std::printf("rating key frame (key, list update, hand-over, all panels): median %.3f ms CPU, p95 %.3f, max %.3f: "
                "%s; the writer's pass for one change: median %.1f ms wall (p95 %.1f)\n",
                bench::median(key_cpu), bench::percentile(key_cpu, 95), bench::percentile(key_cpu, 100),
                budget.verdict_fixed(bench::median(key_cpu), GUI_SIDECAR_BUDGET_MS), bench::median(writer_ms),
                bench::percentile(writer_ms, 95));
    out["open_folder_cpu_ms"] = open_cpu;
    out["sidecars_take_in_cpu_ms"] = take_in_cpu;
    out["sidecar_reader_ms"] = loader_ms;
    out["first_key_cpu_ms"] = first_key_cpu;
    out["first_save_pass_writer_ms"] = first_pass_ms;
    out["keypress_frame_cpu_ms"] = bench::median(key_cpu);
    out["keypress_frame_cpu_p95_ms"] = bench::percentile(key_cpu, 95);
    out["writer_one_change_ms"] = bench::median(writer_ms);
}

int run(const std::vector<std::string>& args) {
    const size_t n = args.empty() ? REFERENCE_N : static_cast<size_t>(std::strtoul(args[0].c_str(), nullptr, 10));
    if (n == 0) {
        std::fprintf(stderr, "usage: tessaron-bench catalog [N]\n");
        return 2;
    }
    std::string templ = (fs::temp_directory_path() / "tessaron-bench-catalog-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = templ;
    Budget budget{std::max(1.0, static_cast<double>(n) / static_cast<double>(REFERENCE_N))};
    nlohmann::json out = {{"n", n}, {"budget_scale", budget.scale}};

    tessaron::ui::HeadlessContext context;
    if (!context.fonts().ok()) std::fprintf(stderr, "fonts: %s (frames use the default font)\n", context.fonts().error().c_str());
    Clock::time_point fake_now = Clock::now();
    tessaron::AppServices services = tessaron::AppServices::real();
    services.now = [&fake_now] { return fake_now; };
    // Nothing runs in the background: every figure is GUI-thread work.
    services.run_in_pool = [](std::function<void()>) {};
    services.start_folder_picker = [] { return tessaron::FolderPickPoll([] { return std::optional<std::optional<std::string>>(std::optional<std::string>()); }); };
    auto textures = std::make_unique<tessaron::RecordingTextures>();
    PhotoApp app(std::move(textures), services);
    fill_catalog(app, folder, n);
    std::printf("catalog of %zu photos (%zu records, %zu EXIF summaries)\n", app.folder().photos.size(), app.edits().metas.size(),
                app.exif().summaries.size());

    // Bursts first: the grouping filter needs them.
    const auto bursts_ms = sample(30, [&] { tessaron::PhotoAppTestAccess::recompute_bursts(app); });
    const auto counts = app.collection_counts();
    // The counters the sidebar draws are kept in step with each change; counting them afresh is
    // what opening a folder costs.
    const auto counts_ms = sample(30, [&] {
        (void)tessaron::count_collections(app.folder().photos, app.edits().metas, app.bursts().groups);
    });
    std::printf("recompute_bursts: median %.3f ms (max %.3f), %zu groups, %zu bursts of 2 or more: %s\n",
                bench::median(bursts_ms), bench::percentile(bursts_ms, 100), app.bursts().groups.groups.size(), counts.bursts,
                budget.verdict(bench::median(bursts_ms), BURSTS_BUDGET_MS));
    std::printf("count_collections (at folder opening): median %.3f ms\n", bench::median(counts_ms));
    out["recompute_bursts_ms"] = bench::median(bursts_ms);
    out["collection_counts_ms"] = bench::median(counts_ms);

    // refresh_visible, each filter alone, both sorts, no decode pool.
    double worst_refresh = 0;
    nlohmann::json refresh = nlohmann::json::object();
    for (bool by_rating : {false, true}) {
        for (const Filter& f : filters()) {
            clear_filters(app);
            f.set(app);
            app.filters.sort = by_rating ? tessaron::SortOrder::Rating : tessaron::SortOrder::Name;
            app.select(0);
            const auto ms = sample(30, [&] { tessaron::PhotoAppTestAccess::refresh_visible(app); });
            const double med = bench::median(ms);
            worst_refresh = std::max(worst_refresh, med);
            const std::string key = std::string(f.name) + (by_rating ? "/rating" : "/name");
            refresh[key] = med;
            std::printf("refresh_visible %-24s median %.3f ms (max %.3f), %zu visible: %s\n", key.c_str(), med,
                        bench::percentile(ms, 100), app.nav().visible.size(), budget.verdict(med, REFRESH_BUDGET_MS));
        }
    }
    out["refresh_visible_ms"] = refresh;
    out["refresh_visible_worst_ms"] = worst_refresh;

    // The same refresh while a decode pool (without workers) still waits for every thumbnail:
    // each refresh queues the whole visible list again.
    clear_filters(app);
    app.filters.sort = tessaron::SortOrder::Name;
    tessaron::PhotoAppTestAccess::attach_decode_queue(app, std::make_shared<tessaron::DecodeQueue>(), tessaron::make_channel<tessaron::DecodeResult>().second);
    const auto queued_ms = sample(30, [&] { tessaron::PhotoAppTestAccess::refresh_visible(app); });
    std::printf("refresh_visible with %zu thumbnail requests queued again: median %.3f ms (max %.3f): %s\n",
                app.nav().visible.size(), bench::median(queued_ms), bench::percentile(queued_ms, 100),
                budget.verdict(bench::median(queued_ms), REFRESH_BUDGET_MS));
    out["refresh_visible_requeue_ms"] = bench::median(queued_ms);
    tessaron::PhotoAppTestAccess::detach_decode_queue(app);

    // Thumbnails for every photo, as after a complete decode: 3:2 pictures delivered through the
    // thumbnail channel, drained 32 a frame.
    {
        auto [tx, rx] = tessaron::make_channel<tessaron::DecodeResult>();
        tessaron::PhotoAppTestAccess::attach_decode_queue(app, nullptr, std::move(rx));
        const tessaron::RgbaImage thumb{4, 3, std::vector<uint8_t>(48, 200)};
        for (const auto& p : app.folder().photos) tx.send(tessaron::DecodeResult{p, thumb});
        while (app.images().caches().thumb_decoded.size() < app.folder().photos.size()) run_frame(app);
    }
    tessaron::PhotoAppTestAccess::refresh_visible(app);

    // Grid frames, scrolled to the middle, the middle photo selected.
    nlohmann::json frames = nlohmann::json::object();
    for (bool grouped : {false, true}) {
        app.filters.group_bursts = grouped;
        tessaron::PhotoAppTestAccess::refresh_visible(app);
        app.select(app.nav().visible.size() / 2);
        for (int i = 0; i < 3; ++i) run_frame(app);
        ImGuiWindow* grid = ImGui::FindWindowByName("##central");
        if (grid) {
            const float row_h = app.view.thumb_size + 28 + ImGui::GetStyle().ItemSpacing.y;
            ImGui::SetScrollY(grid, row_h * static_cast<float>(app.nav().visible.size() / 3 / 2));
        }
        for (int i = 0; i < 3; ++i) run_frame(app);
        std::vector<double> cpu, wall;
        for (int i = 0; i < 200; ++i) {
            const double c0 = thread_cpu_ms();
            const auto w0 = Clock::now();
            run_frame(app);
            cpu.push_back(thread_cpu_ms() - c0);
            wall.push_back(wall_ms(w0));
        }
        const double med = bench::median(cpu);
        const char* key = grouped ? "grouped" : "all_photos";
        frames[key] = {{"cpu_ms", med}, {"wall_ms", bench::median(wall)}};
        std::printf("grid frame (%s, %zu visible, rows %llu..%llu on screen, scrolled %.0f): median CPU %.3f ms, "
                    "wall %.3f ms, p95 CPU %.3f ms: %s\n",
                    key, app.nav().visible.size(), static_cast<unsigned long long>(app.images().caches().visible_range.first),
                    static_cast<unsigned long long>(app.images().caches().visible_range.second), grid ? grid->Scroll.y : 0.0f, med,
                    bench::median(wall), bench::percentile(cpu, 95), budget.verdict(med, FRAME_BUDGET_MS));
    }
    out["grid_frame"] = frames;
    app.filters.group_bursts = false;
    tessaron::PhotoAppTestAccess::refresh_visible(app);

    // The sidecars on disk. The folder gets an empty file per photo and the catalog's
    // .tessaron.json, no XMP sidecar yet; a second application opens it for real, with the
    // sidecar reader and the writer thread, and the real clock. GUI-thread costs are CPU time of
    // this thread; the reader's and the writer's own times are wall time beside them.
    sidecar_figures(app, folder, budget, out);
    out["all_within_budget"] = budget.all_ok;
    out["peak_rss_mb"] = bench::peak_rss_mb();

    std::error_code ec;
    fs::remove_all(folder, ec);
    std::printf("%s\n", out.dump().c_str());
    return budget.all_ok ? 0 : 1;
}

const bench::Registrar registrar("catalog", "[N]  filtering, bursts, grid frame and rating key press (default 10000 photos)",
                                 run);

}  // namespace
