// tessaron-bench memory N DIR: resident memory of a big folder once its thumbnails have all been
// decoded and the grid has been scrolled from top to bottom. A folder of N links to the photos of
// DIR is opened through the real open_folder (decode queue, eight workers, EXIF reader, thumbnail
// disk cache in a temporary folder); whole frames of the interface run in the headless context
// with textures that keep a copy of their pixels in this process, as a software OpenGL renderer
// does. Printed: RSS after the background decoding finished, after the scroll, and the peak.
// bench/run_memory.sh makes the corpus.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include "app/photo_app.h"
#include "bench.h"
#include "headless_context.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Textures held as pixel copies in this process, like a software renderer's.
class RamTextures : public tessaron::TextureRegistry {
public:
    tessaron::Texture create(const std::string& name, const tessaron::RgbaImage& img) override {
        void* id = reinterpret_cast<void*>(++next_);
        held_[id] = img.pixels;
        return tessaron::Texture{id, img.width, img.height, name};
    }
    void release(const tessaron::Texture& t) override { held_.erase(t.id); }

private:
    uintptr_t next_ = 0;
    std::map<void*, std::vector<uint8_t>> held_;
};

double rss_mb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void run_frame(tessaron::PhotoApp& app) {
    ImGui::NewFrame();
    app.update({});
    ImGui::Render();
}

int run(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: tessaron-bench memory N DIR\n");
        return 2;
    }
    const size_t entries = std::stoul(args[0]);
    std::vector<std::string> sources;
    for (const auto& e : fs::directory_iterator(args[1]))
        if (e.is_regular_file()) sources.push_back(e.path().string());
    std::sort(sources.begin(), sources.end());
    if (sources.empty()) {
        std::fprintf(stderr, "no photos in %s\n", args[1].c_str());
        return 1;
    }
    const fs::path work = bench::make_linked_folder("tessaron-memory", sources, entries);
    if (work.empty()) return 1;
    const fs::path folder = work / "folder";

    nlohmann::json out;
    int status = 0;
    {
        tessaron::ui::HeadlessContext context;
        tessaron::PhotoApp app(std::make_unique<RamTextures>());
        const double rss_start = rss_mb();
        const auto t0 = Clock::now();
        app.open_folder(folder.string());
        run_frame(app);
        // Every thumbnail decoded, the grid at the top; the window waits between frames.
        while (app.images().caches().thumbs_pending_count > 0 && seconds_since(t0) < 3600) {
            run_frame(app);
            usleep(2000);
        }
        const double decode_s = seconds_since(t0);
        for (int i = 0; i < 100; ++i) run_frame(app);
        const double rss_decoded = rss_mb();

        // From top to bottom, a screenful a frame, then the textures of the last rows come back
        // from the disk cache.
        const auto t1 = Clock::now();
        ImGuiWindow* grid = ImGui::FindWindowByName("##central");
        size_t frames = 0;
        if (grid) {
            while (true) {
                const float before = grid->Scroll.y;
                ImGui::SetScrollY(grid, before + grid->Size.y);
                run_frame(app);
                ++frames;
                if (grid->Scroll.y >= grid->ScrollMax.y || grid->Scroll.y <= before) break;
            }
        }
        while (!app.images().caches().thumbs_redecoding.empty() && seconds_since(t1) < 600) {
            run_frame(app);
            usleep(2000);
        }
        const double scroll_s = seconds_since(t1);
        for (int i = 0; i < 100; ++i) run_frame(app);
        const double rss_scrolled = rss_mb();
        const size_t textures = app.images().caches().thumb_textures.size();
        const double texture_mb = static_cast<double>(app.images().caches().thumb_bytes + app.images().preview_textures().bytes()) / 1048576.0;
        app.on_exit();

        std::printf("memory: %zu photos (links to %zu files)\n", entries, sources.size());
        std::printf("  decode of every thumbnail: %.1f s; RSS %.0f MB (start %.0f MB)\n", decode_s, rss_decoded, rss_start);
        std::printf("  scroll top to bottom: %zu frames, %.1f s with the last rows' thumbnails back; RSS %.0f MB\n",
                    frames, scroll_s, rss_scrolled);
        std::printf("  textures held: %zu thumbnails, %.1f MB in all; peak RSS %.0f MB (target <= 1024 MB after decoding)\n",
                    textures, texture_mb, bench::peak_rss_mb());
        out = {{"photos", entries},         {"decode_s", decode_s},         {"rss_decoded_mb", rss_decoded},
               {"scroll_s", scroll_s},      {"rss_scrolled_mb", rss_scrolled}, {"peak_rss_mb", bench::peak_rss_mb()},
               {"thumb_textures", textures}, {"texture_mb", texture_mb}};
        if (rss_decoded > 1024 || rss_scrolled > 1024) status = 1;
    }
    std::printf("%s\n", out.dump().c_str());
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}

const bench::Registrar reg("memory", "N DIR  RSS of an N-photo folder after decoding and scrolling its thumbnails", run);

}  // namespace
