// tessaron-bench firstscreen DIR [ENTRIES]: how soon the first screenful of thumbnails arrives
// when a big folder is opened. A folder of ENTRIES (default 2000) links to the JPEG photos of DIR is
// opened through the application's real open_folder (decode queue, eight workers, EXIF reader),
// the grid's first 24 cells are reported on screen, and the clock runs until those 24 thumbnails
// have come back: once with an empty cache, then warm (the same folder opened again, once the
// previous opening's workers have finished the decodes they had started).
// The reference tool and the ratio are in run_firstscreen.sh.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "app/photo_app.h"
#include "headless_context.h"
#include "bench.h"
#include "catalog/photo_list.h"

namespace {

namespace fs = std::filesystem;
using tessaron::Clock;

constexpr size_t SCREENFUL = 24;

// Textures are not needed to know when pixels arrived.
class NoTextures : public tessaron::TextureRegistry {
public:
    tessaron::Texture create(const std::string& name, const tessaron::RgbaImage& img) override {
        return tessaron::Texture{reinterpret_cast<void*>(++n), img.width, img.height, name};
    }
    void release(const tessaron::Texture&) override {}
    uintptr_t n = 0;
};

// Opens `folder` and waits for the thumbnails of its first 24 photos; milliseconds, or -1.
double first_screen_ms(const std::string& folder, size_t& errors) {
    tessaron::PhotoApp app(std::make_unique<NoTextures>());
    const auto start = Clock::now();
    app.open_folder(folder);
    // What the grid reports on its first frame: the rows on screen.
    app.images().set_visible_range(0, SCREENFUL);
    const auto& visible = app.nav().visible;
    std::set<std::string> wanted(visible.begin(), visible.begin() + std::min(SCREENFUL, visible.size()));
    // Whole frames of the interface, as the window runs them while thumbnails arrive.
    while (!wanted.empty()) {
        ImGui::NewFrame();
        app.update({});
        ImGui::Render();
        for (auto it = wanted.begin(); it != wanted.end();) {
            const bool failed = app.images().caches().thumb_errors.count(*it) != 0;
            if (failed) ++errors;
            if (failed || app.images().caches().thumb_textures.count(*it)) it = wanted.erase(it);
            else ++it;
        }
        if (Clock::now() - start > std::chrono::seconds(120)) return -1;
        // The window waits for events between frames; a short sleep keeps this loop from taking a core.
        if (!wanted.empty()) usleep(200);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    app.on_exit();
    return ms;
}

size_t thread_count() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The links have cache entries only for the photos a run got to, so when a run ends its workers
// are still finishing cold 24 MP decodes of later photos. Those belong to the folder being left,
// not to the next opening: wait until they are done (at most 10 s) before the next measure.
void wait_for_workers_to_wind_down(size_t baseline) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (thread_count() > baseline && Clock::now() < deadline) usleep(5000);
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: tessaron-bench firstscreen DIR [ENTRIES]\n");
        return 2;
    }
    const size_t entries = args.size() > 1 ? std::stoul(args[1]) : 2000;
    tessaron::ui::HeadlessContext context;
    // JPEG sources only, so that the reference decoder can read the same files.
    std::vector<std::string> sources;
    for (const auto& p : tessaron::list_folder_photos(args[0])) {
        const std::string ext = fs::path(p).extension().string();
        if (ext == ".JPG" || ext == ".jpg" || ext == ".jpeg" || ext == ".JPEG") sources.push_back(p);
    }
    if (sources.empty()) {
        std::fprintf(stderr, "no photos in %s\n", args[0].c_str());
        return 1;
    }
    // Links named so that path order cycles through the source photos.
    const fs::path work = bench::make_linked_folder("tessaron-firstscreen", sources, entries);
    if (work.empty()) return 1;
    const fs::path folder = work / "folder";
    size_t errors = 0;
    const size_t baseline_threads = thread_count();
    const double cold = first_screen_ms(folder, errors);
    std::vector<double> warm;
    for (int i = 0; i < 5; ++i) {
        wait_for_workers_to_wind_down(baseline_threads);
        warm.push_back(first_screen_ms(folder, errors));
    }
    std::printf("first screen of %zu thumbnails in a folder of %zu entries\n", SCREENFUL, entries);
    std::printf("  cold: %.1f ms\n  warm: median %.1f ms over %zu runs\n", cold, bench::median(warm), warm.size());
    nlohmann::json j = {{"photos", SCREENFUL},  {"entries", entries},
                        {"seconds", cold / 1000.0}, {"errors", errors},
                        {"cold_ms", cold},      {"warm_median_ms", bench::median(warm)},
                        {"peak_rss_mb", bench::peak_rss_mb()}};
    std::printf("%s\n", j.dump().c_str());
    std::error_code ec;
    fs::remove_all(work, ec);
    return cold < 0 ? 1 : 0;
}

const bench::Registrar reg("firstscreen", "DIR [ENTRIES]", run);

}  // namespace
