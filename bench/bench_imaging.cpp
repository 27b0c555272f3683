// tessaron-bench thumbs DIR: the thumbnails of a folder through the folder's decode queue and its
// eight workers, as the grid gets them: once with an empty thumbnail cache (its own temporary
// cache folder), then warm from that cache (five passes).
// tessaron-bench previews DIR [COUNT]: loupe previews one after the other, each a job on the
// process-wide thread pool as the loupe submits it; COUNT photos at most (all by default). Then,
// for JPEG files, the two halves of that work timed apart on one thread: the decode at the
// decoder's own reduced scale, and the resampling of that picture to the preview size.
// Each prints a summary, then one JSON object as its last line. The reference tools and the
// ratios to them are in run_imaging.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench.h"
#include "catalog/photo_list.h"
#include "decoder/decoder.h"
#include "decoder/jpeg_codec.h"
#include "decoder/photo_file.h"
#include "decoder/resample.h"
#include "common/channel.h"
#include "work/decode_queue.h"
#include "work/decode_result.h"
#include "work/decode_workers.h"
#include "work/preview_job.h"
#include "work/thread_pool.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr double WARM_TARGET_PHOTOS_PER_S = 1500;
constexpr double RAW_THUMB_TARGET_MS = 15;
constexpr uint64_t RAW_READ_LIMIT = tessaron::decoder::EXIF_THUMB_WINDOW + tessaron::decoder::SCAN_WINDOW;
constexpr double RSS_TARGET_MB = 300;
constexpr int WARM_PASSES = 5;

double ms_between(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

bool is_raw(const std::string& path) {
    const auto ext = tessaron::decoder::lowercase_extension(path);
    return ext && *ext != "jpg" && *ext != "jpeg";
}

// One decode as measured on the thread that ran it.
struct Sample {
    bool raw = false;
    double ms = 0;
    uint64_t bytes = 0;  // photo bytes read by this decode
};

struct Samples {
    std::mutex mutex;
    std::vector<Sample> all;
};

// Wraps a loader so that each call records its time and the photo bytes it read. The counter is
// per thread and a call runs on one thread, so the difference belongs to this photo alone.
tessaron::DecodeFunction measured(std::shared_ptr<Samples> samples,
                                  tessaron::Result<tessaron::RgbaImage> (*load)(const fs::path&)) {
    return [samples, load](const std::string& path) {
        const uint64_t bytes_before = tessaron::decoder::photo_bytes_read_this_thread();
        const auto start = Clock::now();
        auto result = load(path);
        Sample s{is_raw(path), ms_between(start, Clock::now()),
                 tessaron::decoder::photo_bytes_read_this_thread() - bytes_before};
        std::lock_guard lock(samples->mutex);
        samples->all.push_back(s);
        return result;
    };
}

struct Pass {
    size_t photos = 0;
    size_t errors = 0;
    double seconds = 0;
    std::vector<Sample> samples;
    std::vector<std::string> first_errors;
};

// Waits for `count` results on the channel, polling it as the frame loop does (the channel has
// no blocking receive). Polls are 1 ms apart: finer polling would take CPU time from the workers
// being measured (2 cores), coarser would blur the timings.
void drain(tessaron::Receiver<tessaron::DecodeResult>& rx, size_t count, Pass& pass) {
    size_t got = 0;
    while (got < count) {
        auto r = rx.try_recv();
        if (r.status == tessaron::RecvStatus::Value) {
            ++got;
            if (!r.value->image.ok()) {
                ++pass.errors;
                if (pass.first_errors.size() < 5) pass.first_errors.push_back(r.value->path + ": " + r.value->image.error());
            }
        } else if (r.status == tessaron::RecvStatus::Disconnected) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// All thumbnails of the folder through a fresh queue and DECODE_WORKERS workers.
Pass thumbnail_pass(const std::vector<std::string>& photos) {
    auto samples = std::make_shared<Samples>();
    auto queue = std::make_shared<tessaron::DecodeQueue>();
    auto [tx, rx] = tessaron::make_channel<tessaron::DecodeResult>();
    std::vector<std::pair<std::string, uint64_t>> pending;
    for (size_t i = 0; i < photos.size(); ++i) pending.emplace_back(photos[i], i);

    Pass pass;
    pass.photos = photos.size();
    const auto start = Clock::now();
    queue->replace_pending(std::move(pending));
    tessaron::spawn_decode_workers(queue, tx, measured(samples, &tessaron::decoder::load_thumbnail));
    drain(rx, photos.size(), pass);
    pass.seconds = ms_between(start, Clock::now()) / 1000.0;
    queue->stop_workers();
    std::lock_guard lock(samples->mutex);
    pass.samples = samples->all;
    return pass;
}

// Previews one after the other: submit the job, wait for its result, next.
Pass preview_pass(const std::vector<std::string>& photos) {
    auto samples = std::make_shared<Samples>();
    auto [tx, rx] = tessaron::make_channel<tessaron::DecodeResult>();
    const auto load = measured(samples, &tessaron::decoder::load_preview);
    Pass pass;
    pass.photos = photos.size();
    std::vector<double> latencies;
    const auto start = Clock::now();
    for (const std::string& p : photos) {
        const auto t0 = Clock::now();
        tessaron::submit_preview_job(tessaron::ThreadPool::global(), p, tx, load);
        drain(rx, 1, pass);
        latencies.push_back(ms_between(t0, Clock::now()));
    }
    pass.seconds = ms_between(start, Clock::now()) / 1000.0;
    std::lock_guard lock(samples->mutex);
    pass.samples = samples->all;
    // Per-photo time as the loupe sees it: from submission to the result's arrival.
    for (size_t i = 0; i < pass.samples.size() && i < latencies.size(); ++i) pass.samples[i].ms = latencies[i];
    return pass;
}

// Decode and resample of each JPEG file timed apart, each on the calling thread: the decode at
// the DCT scale the preview decode picks (found by a first, untimed decode), then the resampling
// of that picture to the preview size as a whole image.
// Wall times, and the calling thread's CPU times, which other programs' load changes much less.
struct Split {
    std::vector<double> decode_ms;
    std::vector<double> resample_ms;
    std::vector<double> decode_cpu_ms;
    std::vector<double> resample_cpu_ms;
};

// CPU time of the whole process (every thread), user and system.
double process_cpu_ms() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
}

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

Split split_pass(const std::vector<std::string>& photos) {
    namespace dec = tessaron::decoder;
    Split split;
    for (const std::string& p : photos) {
        if (is_raw(p)) continue;
        dec::JpegDecodeOptions fitted;
        fitted.fit_max_side = dec::PREVIEW_MAX_SIDE;
        const auto probe = dec::decode_jpeg_file(p, fitted);
        if (!probe) continue;
        dec::JpegDecodeOptions scaled;
        // fit_within of the scaled size is that size itself: no resampling.
        scaled.fit_max_side = std::max(probe->decoded_width, probe->decoded_height);
        const double c0 = thread_cpu_ms();
        const auto t0 = Clock::now();
        const auto decoded = dec::decode_jpeg_file(p, scaled);
        const auto t1 = Clock::now();
        const double c1 = thread_cpu_ms();
        if (!decoded) continue;
        const auto resized = dec::resize(decoded->image, probe->image.width, probe->image.height,
                                         dec::ResampleFilter::Triangle, true);
        const auto t2 = Clock::now();
        const double c2 = thread_cpu_ms();
        if (resized.width != probe->image.width) continue;
        split.decode_ms.push_back(ms_between(t0, t1));
        split.resample_ms.push_back(ms_between(t1, t2));
        split.decode_cpu_ms.push_back(c1 - c0);
        split.resample_cpu_ms.push_back(c2 - c1);
    }
    return split;
}

json kind_stats(const std::vector<Sample>& samples, bool raw) {
    std::vector<double> ms;
    uint64_t max_bytes = 0, total_bytes = 0;
    for (const Sample& s : samples)
        if (s.raw == raw) {
            ms.push_back(s.ms);
            max_bytes = std::max(max_bytes, s.bytes);
            total_bytes += s.bytes;
        }
    json j = {{"photos", ms.size()}, {"median_ms", bench::median(ms)}, {"p95_ms", bench::percentile(ms, 95)}};
    if (raw) j["max_bytes_read"] = max_bytes, j["total_bytes_read"] = total_bytes;
    return j;
}

json pass_json(const Pass& pass) {
    std::vector<double> ms;
    for (const Sample& s : pass.samples) ms.push_back(s.ms);
    return {{"photos", pass.photos},
            {"seconds", pass.seconds},
            {"errors", pass.errors},
            {"photos_per_s", pass.seconds > 0 ? pass.photos / pass.seconds : 0},
            {"median_ms", bench::median(ms)},
            {"p95_ms", bench::percentile(ms, 95)},
            {"jpeg", kind_stats(pass.samples, false)},
            {"raw", kind_stats(pass.samples, true)}};
}

void print_pass(const char* name, const json& j) {
    std::printf("%-6s %3zu photos in %.3f s (%.0f photos/s), %zu errors; per photo median %.1f ms, p95 %.1f ms\n", name,
                j["photos"].get<size_t>(), j["seconds"].get<double>(), j["photos_per_s"].get<double>(),
                j["errors"].get<size_t>(), j["median_ms"].get<double>(), j["p95_ms"].get<double>());
    if (j["jpeg"]["photos"].get<size_t>() > 0)
        std::printf("       JPEG: median %.1f ms, p95 %.1f ms\n", j["jpeg"]["median_ms"].get<double>(), j["jpeg"]["p95_ms"].get<double>());
    if (j["raw"]["photos"].get<size_t>() > 0)
        std::printf("       RAW:  median %.1f ms, p95 %.1f ms, at most %.2f MiB read per file\n", j["raw"]["median_ms"].get<double>(),
                    j["raw"]["p95_ms"].get<double>(), j["raw"]["max_bytes_read"].get<uint64_t>() / 1048576.0);
}

void print_errors(const Pass& pass) {
    for (const std::string& e : pass.first_errors) std::printf("  error: %s\n", e.c_str());
}

const char* verdict(bool ok) { return ok ? "met" : "NOT MET"; }

// The machine is shared: the one-minute load average says how much CPU the run had to share.
double load_average() {
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    return load;
}

std::vector<std::string> folder_photos(const std::string& dir) {
    auto photos = tessaron::list_folder_photos(dir);
    if (photos.empty()) std::fprintf(stderr, "no photos in %s\n", dir.c_str());
    return photos;
}

int run_thumbs(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tessaron-bench thumbs DIR\n");
        return 2;
    }
    const auto photos = folder_photos(args[0]);
    if (photos.empty()) return 1;
    // An empty thumbnail cache of our own, set before any thread starts.
    std::string cache_dir = (fs::temp_directory_path() / "tessaron-bench-cache-XXXXXX").string();
    if (!mkdtemp(cache_dir.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("XDG_CACHE_HOME", cache_dir.c_str(), 1);

    const Pass cold = thumbnail_pass(photos);
    std::vector<Pass> warm_passes;
    for (int i = 0; i < WARM_PASSES; ++i) warm_passes.push_back(thumbnail_pass(photos));
    std::error_code ec;
    fs::remove_all(cache_dir, ec);

    // The warm figure is the median pass; per-photo times pool all passes.
    std::sort(warm_passes.begin(), warm_passes.end(), [](const Pass& a, const Pass& b) { return a.seconds < b.seconds; });
    Pass warm = warm_passes[warm_passes.size() / 2];
    warm.samples.clear();
    for (const Pass& p : warm_passes) warm.samples.insert(warm.samples.end(), p.samples.begin(), p.samples.end());

    const json cold_j = pass_json(cold);
    const json warm_j = pass_json(warm);
    const double rss = bench::peak_rss_mb();
    std::printf("thumbnails of %s, %zu workers (load average %.2f)\n", args[0].c_str(), tessaron::DECODE_WORKERS,
                load_average());
    print_pass("cold", cold_j);
    print_errors(cold);
    print_pass("warm", warm_j);
    print_errors(warm);
    std::printf("peak RSS %.0f MB\n", rss);
    std::printf("targets: warm >= %.0f photos/s %s; peak RSS <= %.0f MB %s", WARM_TARGET_PHOTOS_PER_S,
                verdict(warm_j["photos_per_s"].get<double>() >= WARM_TARGET_PHOTOS_PER_S), RSS_TARGET_MB, verdict(rss <= RSS_TARGET_MB));
    if (cold_j["raw"]["photos"].get<size_t>() > 0) {
        std::printf("; RAW median <= %.0f ms %s; RAW read <= 1 MiB + 8 MiB %s", RAW_THUMB_TARGET_MS,
                    verdict(cold_j["raw"]["median_ms"].get<double>() <= RAW_THUMB_TARGET_MS),
                    verdict(cold_j["raw"]["max_bytes_read"].get<uint64_t>() <= RAW_READ_LIMIT));
    }
    std::printf(" (cold JPEG time is compared with djpeg by run_imaging.sh)\n");

    json out = cold_j;  // the cold pass at top level
    out["command"] = "thumbs";
    out["workers"] = tessaron::DECODE_WORKERS;
    out["peak_rss_mb"] = rss;
    out["cold"] = cold_j;
    out["warm"] = warm_j;
    out["warm_passes"] = WARM_PASSES;
    out["load_average"] = load_average();
    std::printf("%s\n", out.dump().c_str());
    return cold.errors == 0 && warm.errors == 0 ? 0 : 1;
}

int run_previews(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "usage: tessaron-bench previews DIR [COUNT]\n");
        return 2;
    }
    auto photos = folder_photos(args[0]);
    if (photos.empty()) return 1;
    if (args.size() == 2) photos.resize(std::min<size_t>(photos.size(), std::strtoul(args[1].c_str(), nullptr, 10)));
    const double cpu_before = process_cpu_ms();
    const Pass pass = preview_pass(photos);
    // Includes the 1 ms polls of the waiting thread, which cost little.
    const double cpu_per_photo = (process_cpu_ms() - cpu_before) / static_cast<double>(photos.size());
    const json j = pass_json(pass);
    const double rss = bench::peak_rss_mb();
    std::printf("previews of %s, one at a time on the thread pool (%zu threads; load average %.2f)\n",
                args[0].c_str(), tessaron::ThreadPool::global().size(), load_average());
    print_pass("loupe", j);
    print_errors(pass);
    std::printf("       CPU time of all threads: %.1f ms per photo\n", cpu_per_photo);
    const Split split = split_pass(photos);
    const double decode_ms = bench::median(split.decode_ms);
    const double resample_ms = bench::median(split.resample_ms);
    const double decode_cpu = bench::median(split.decode_cpu_ms);
    const double resample_cpu = bench::median(split.resample_cpu_ms);
    std::printf("JPEG split on one thread (%zu photos): decode at the reduced scale median %.1f ms (CPU %.1f ms), "
                "resampling to the preview size median %.1f ms (CPU %.1f ms)\n",
                split.decode_ms.size(), decode_ms, decode_cpu, resample_ms, resample_cpu);
    std::printf("peak RSS %.0f MB (compared with djpeg -scale 1/2 by run_imaging.sh)\n", rss);
    json out = j;
    out["command"] = "previews";
    out["cpu_ms_per_photo"] = cpu_per_photo;
    out["split_decode_median_ms"] = decode_ms;
    out["split_resample_median_ms"] = resample_ms;
    out["split_decode_cpu_median_ms"] = decode_cpu;
    out["split_resample_cpu_median_ms"] = resample_cpu;
    out["peak_rss_mb"] = rss;
    out["load_average"] = load_average();
    std::printf("%s\n", out.dump().c_str());
    return pass.errors == 0 ? 0 : 1;
}

const bench::Registrar thumbs_command("thumbs", "DIR", run_thumbs);
const bench::Registrar previews_command("previews", "DIR [COUNT]", run_previews);

}  // namespace
