// tessaron-bench stepping [STEPS] [DIR]: the loupe stepped through at four photos a second, in real
// time. The real PhotoApp runs headless with its real decoders, thread pool and thumbnail cache on
// a folder of camera JPEGs: DIR (its files, linked into a temporary folder), else 40 24-megapixel
// files made by the corpus script (TESSARON_SHARED_DIR/corpus/make_corpus.py, by default
// ../shared) in a temporary folder. Once every thumbnail is decoded the first photo is opened in
// the loupe; then Right is pressed every 250 ms of wall-clock time, STEPS times (30 by default),
// with frames drawn every 16.7 ms in between. Every frame records what the loupe drew: the
// preview, the enlarged thumbnail, or nothing ("Chargement..."). Printed: the frame counts, how many
// photos showed their preview before the next step, the time from a step to the preview (median,
// p95, raw), the load average; the last line is one JSON object. Target: no dark frame.
#include <imgui.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/photo_app.h"
#include "bench.h"
#include "headless_context.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Drawn = tessaron::LoupeView::Drawn;

constexpr auto STEP = std::chrono::milliseconds(250);
constexpr auto FRAME = std::chrono::microseconds(16667);
constexpr size_t CORPUS_PHOTOS = 40;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Runs the corpus script into `out`, without a shell; whether it succeeded.
bool make_corpus(const fs::path& out) {
    const char* shared = std::getenv("TESSARON_SHARED_DIR");
    const std::string script = (fs::path(shared && *shared ? shared : "../shared") / "corpus" / "make_corpus.py").string();
    const std::string dir = out.string(), count = std::to_string(CORPUS_PHOTOS);
    const char* argv[] = {"python3", script.c_str(), dir.c_str(), "--jpeg", count.c_str(), "--raw", "0", nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct StepRecord {
    size_t frames[4] = {0, 0, 0, 0};  // by Drawn
    std::optional<double> preview_ms;   // from the press to the first frame with the preview
    bool right_photo = true;            // the loupe showed the photo the step went to
};

int run(const std::vector<std::string>& args) {
    const size_t steps = args.empty() ? 30 : std::strtoul(args[0].c_str(), nullptr, 10);
    if (steps < 1) {
        std::fprintf(stderr, "usage: tessaron-bench stepping [STEPS] [DIR]\n");
        return 2;
    }
    fs::path corpus_dir;
    fs::path made_corpus;
    if (args.size() >= 2) {
        corpus_dir = args[1];
    } else {
        std::string tmpl = (fs::temp_directory_path() / "tessaron-stepping-corpus-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return 1;
        made_corpus = corpus_dir = tmpl;
        std::printf("making %zu corpus photos in %s\n", CORPUS_PHOTOS, tmpl.c_str());
        std::fflush(stdout);
        if (!make_corpus(corpus_dir)) {
            std::fprintf(stderr, "the corpus script failed (set TESSARON_SHARED_DIR)\n");
            fs::remove_all(made_corpus);
            return 1;
        }
    }
    std::vector<std::string> sources;
    for (const auto& e : fs::directory_iterator(corpus_dir))
        if (e.is_regular_file() && e.path().extension() == ".JPG") sources.push_back(e.path().string());
    std::sort(sources.begin(), sources.end());
    if (sources.size() < 2) {
        std::fprintf(stderr, "no camera JPEGs (*.JPG) in %s\n", corpus_dir.c_str());
        if (!made_corpus.empty()) fs::remove_all(made_corpus);
        return 1;
    }
    const fs::path work = bench::make_linked_folder("tessaron-stepping", sources, sources.size());
    if (work.empty()) return 1;

    nlohmann::json out;
    int status = 0;
    {
        tessaron::ui::HeadlessContext context;
        tessaron::PhotoApp app(std::make_unique<tessaron::RecordingTextures>());
        ImGuiIO& io = ImGui::GetIO();
        auto frame = [&](tessaron::FrameInput input) {
            io.DeltaTime = std::chrono::duration<float>(FRAME).count();
            ImGui::NewFrame();
            app.update(input);
            ImGui::Render();
        };

        // The folder, with every thumbnail decoded and held, as after a while in the grid.
        const auto t0 = Clock::now();
        app.open_folder((work / "folder").string());
        frame({});
        while ((app.images().caches().thumbs_pending_count > 0 || app.images().caches().thumb_textures.size() < sources.size()) &&
               Clock::now() - t0 < std::chrono::minutes(10)) {
            frame({});
            std::this_thread::sleep_for(FRAME);
        }
        const auto& visible = app.nav().visible;
        std::printf("%zu photos, thumbnails in %.1f s\n", visible.size(), ms_between(t0, Clock::now()) / 1000.0);
        // The first photo in the loupe, given the time to show its preview.
        app.select(0);
        app.open_loupe();
        for (int i = 0; i < 120; ++i) {
            frame({});
            std::this_thread::sleep_for(FRAME);
        }

        const std::string load_before = load_average();
        std::vector<StepRecord> records(steps);
        const auto start = Clock::now();
        auto next_frame = start;
        auto next_step = start;
        Clock::time_point stepped_at = start;
        size_t done = 0;  // presses made
        // Frames until the last photo has been shown for a whole step.
        while (done < steps || Clock::now() < stepped_at + STEP) {
            tessaron::FrameInput input;
            const auto now = Clock::now();
            if (done < steps && now >= next_step) {
                input.keys.push_back(tessaron::KeyPress{tessaron::keys::RIGHT});
                stepped_at = now;
                next_step += STEP;
                ++done;
            }
            frame(std::move(input));
            if (done > 0) {
                StepRecord& r = records[done - 1];
                const size_t expected = done % visible.size();
                r.right_photo = r.right_photo && app.loupe.photo == visible[expected];
                ++r.frames[static_cast<size_t>(app.loupe.drawn)];
                if (app.loupe.drawn == Drawn::preview && !r.preview_ms) r.preview_ms = ms_between(stepped_at, Clock::now());
            }
            next_frame += FRAME;
            std::this_thread::sleep_until(next_frame);
        }
        const double seconds = ms_between(start, Clock::now()) / 1000.0;

        size_t counts[4] = {0, 0, 0, 0}, with_preview = 0, wrong = 0;
        std::vector<double> preview_ms;
        for (const StepRecord& r : records) {
            for (size_t k = 0; k < 4; ++k) counts[k] += r.frames[k];
            if (r.preview_ms) {
                ++with_preview;
                preview_ms.push_back(*r.preview_ms);
            }
            if (!r.right_photo) ++wrong;
        }
        const size_t dark = counts[static_cast<size_t>(Drawn::nothing)];
        std::printf("%zu steps in %.2f s, load average before %s, after %s\n", steps, seconds, load_before.c_str(),
                    load_average().c_str());
        std::printf("frames: %zu preview, %zu enlarged thumbnail, %zu dark (\"Chargement...\")%s\n",
                    counts[static_cast<size_t>(Drawn::preview)], counts[static_cast<size_t>(Drawn::thumbnail)], dark,
                    counts[static_cast<size_t>(Drawn::render)] ? " and some renders" : "");
        std::printf("photos that showed their preview before the next step: %zu of %zu\n", with_preview, steps);
        std::printf("step to preview: median %.1f ms, p95 %.1f ms; raw:", bench::median(preview_ms),
                    bench::percentile(preview_ms, 95));
        for (double v : preview_ms) std::printf(" %.1f", v);
        std::printf("\nper step (thumbnail frames / preview frames):");
        for (const StepRecord& r : records)
            std::printf(" %zu/%zu%s", r.frames[static_cast<size_t>(Drawn::thumbnail)],
                        r.frames[static_cast<size_t>(Drawn::preview)],
                        r.frames[static_cast<size_t>(Drawn::nothing)] ? "!" : "");
        std::printf("\n");
        // What the caches held at the end: a stall shows here (previews pending, failed, or not
        // kept for want of room).
        std::printf("at the end: %zu previews held (%.0f MB), %zu pending, %zu failed, %zu thumbnails (%.0f MB)\n",
                    app.images().preview_textures().size(), static_cast<double>(app.images().preview_textures().bytes()) / 1048576.0,
                    app.images().caches().preview_pending.size(), app.images().caches().preview_failures.size(),
                    app.images().caches().thumb_textures.size(), static_cast<double>(app.images().caches().thumb_bytes) / 1048576.0);
        if (wrong) {
            std::fprintf(stderr, "the loupe did not follow the steps on %zu of them\n", wrong);
            status = 1;
        }
        out = {{"steps", steps},
               {"photos", visible.size()},
               {"preview_frames", counts[static_cast<size_t>(Drawn::preview)]},
               {"thumbnail_frames", counts[static_cast<size_t>(Drawn::thumbnail)]},
               {"dark_frames", dark},
               {"photos_with_preview", with_preview},
               {"step_to_preview_ms", {{"median", bench::median(preview_ms)}, {"p95", bench::percentile(preview_ms, 95)}}},
               {"load_average", load_average()}};
    }
    fs::remove_all(work);
    if (!made_corpus.empty()) fs::remove_all(made_corpus);
    std::printf("%s\n", out.dump().c_str());
    return status;
}

const bench::Registrar reg("stepping", "[STEPS] [DIR]  the loupe stepped through at 4 photos/s, real decoders, real time",
                           run);

}  // namespace
