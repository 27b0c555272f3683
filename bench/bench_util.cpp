/*
 * Builds a scratch folder of symlinked inputs, reads the process's peak memory and reduces timing
 * samples to percentiles.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench.h"

namespace bench {

// Returns the work folder, which the caller must remove, or an empty path if there are no sources
// or mkdtemp fails.
std::filesystem::path make_linked_folder(const char* prefix, const std::vector<std::string>& sources, size_t entries) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (sources.empty() || !mkdtemp(tmpl.data())) return {};
    const fs::path work = tmpl;
    const fs::path folder = work / "folder";
    fs::create_directories(folder);
    fs::create_directories(work / "cache");
    setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
    for (size_t i = 0; i < entries; ++i) {
        // Sources repeat in turn: with 3 of them, IMG_00004 links to the first again.
        const std::string& src = sources[i % sources.size()];
        char name[64];
        std::snprintf(name, sizeof name, "IMG_%05zu%s", i + 1, fs::path(src).extension().c_str());
        // Made absolute because a relative link target would resolve from `folder`.
        fs::create_symlink(fs::absolute(src), folder / name);
    }
    return work;
}

// VmHWM is a high-water mark in kB; returns 0 if its line is absent.
double peak_rss_mb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Interpolates between neighbours: for {1, 2, 3, 4} at p = 95, rank 2.85 gives 3.85.
    const double rank = p / 100.0 * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<size_t>(std::floor(rank));
    const auto hi = static_cast<size_t>(std::ceil(rank));
    return v[lo] + (v[hi] - v[lo]) * (rank - static_cast<double>(lo));
}

double median(std::vector<double> v) { return percentile(std::move(v), 50); }

}  // namespace bench
