// tessaron-bench exif DIR: reads the EXIF summary of every photo of DIR (one level, supported
// extensions) with read_exif_summary on a pool of one thread per logical processor, as the
// on-demand jobs do. Prints one JSON object per photo (its path and every present field), then
// a summary object: `photos`, `seconds` (wall time of listing and reading, printing excluded)
// and `errors` (photos whose summary came back with every field absent: unreadable, or no
// usable EXIF data). bench/run_exif.sh compares the whole run with exiv2's.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench.h"
#include "catalog/photo_list.h"
#include "info/exif_summary.h"
#include "work/thread_pool.h"

namespace {

using Clock = std::chrono::steady_clock;

nlohmann::json to_json(const std::string& path, const tessaron::ExifSummary& s) {
    nlohmann::json j;
    j["path"] = path;
    if (s.f_number) j["f_number"] = *s.f_number;
    if (s.focal_mm) j["focal_mm"] = *s.focal_mm;
    if (s.capture_ms) j["capture_ms"] = *s.capture_ms;
    if (s.date) j["date"] = *s.date;
    if (s.camera) j["camera"] = *s.camera;
    if (s.lens) j["lens"] = *s.lens;
    if (s.exposure) j["exposure"] = *s.exposure;
    if (s.iso) j["iso"] = *s.iso;
    if (s.width) j["width"] = *s.width;
    if (s.height) j["height"] = *s.height;
    return j;
}

int run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tessaron-bench exif DIR\n");
        return 2;
    }
    const auto start = Clock::now();
    const auto photos = tessaron::list_folder_photos(args[0]);
    std::vector<tessaron::ExifSummary> summaries(photos.size());

    std::mutex mutex;
    std::condition_variable all_done;
    size_t done = 0;
    {
        tessaron::ThreadPool pool(tessaron::ThreadPool::default_size());
        for (size_t i = 0; i < photos.size(); ++i) {
            pool.submit([&, i] {
                summaries[i] = tessaron::read_exif_summary(photos[i]);
                std::lock_guard lock(mutex);
                if (++done == photos.size()) all_done.notify_one();
            });
        }
        std::unique_lock lock(mutex);
        all_done.wait(lock, [&] { return done == photos.size(); });
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    size_t errors = 0;
    for (size_t i = 0; i < photos.size(); ++i) {
        if (summaries[i] == tessaron::ExifSummary{}) ++errors;
        // Paths are native bytes: invalid UTF-8 in them is replaced rather than thrown on.
        const auto line = to_json(photos[i], summaries[i])
                              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::printf("%s\n", line.c_str());
    }
    nlohmann::json total;
    total["photos"] = photos.size();
    total["seconds"] = seconds;
    total["errors"] = errors;
    std::printf("%s\n", total.dump().c_str());
    return 0;
}

const bench::Registrar registrar("exif", "DIR", run);

}  // namespace
