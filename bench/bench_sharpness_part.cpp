/*
 * Times the sharpness score on the calling thread, by wall clock and by that thread's CPU clock.
 * The overload taking a path decodes the photo and passes the pixels to the one taking an image,
 * which does the timing. A failed decode travels in the result's error field, which the printing
 * checks first.
 */
#include "bench_sharpness_part.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "bench.h"
#include "decoder/decoder.h"
#include "develop/sharpness.h"

namespace bench {

namespace {

// Time spent preempted or asleep doesn't count, so a wall time well above it means the thread was
// waiting.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

SharpnessTiming measure_sharpness(const tessaron::RgbaImage& preview, int rounds) {
    SharpnessTiming t;
    t.width = preview.width;
    t.height = preview.height;
    // Volatile, so the compiler must store each score and can't drop the calls as unused.
    volatile float sink = tessaron::sharpness_score(preview);  // warms the caches
    std::vector<double> cpu;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        // Read inside the wall interval, so raw_ms also includes both CPU clock reads.
        const double cpu_start = thread_cpu_ms();
        sink = tessaron::sharpness_score(preview);
        cpu.push_back(thread_cpu_ms() - cpu_start);
        t.raw_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    (void)sink;
    t.sharpness_ms = median(t.raw_ms);
    t.sharpness_cpu_ms = median(cpu);
    return t;
}

SharpnessTiming measure_sharpness(const std::filesystem::path& photo, int rounds) {
    auto preview = tessaron::decoder::load_preview(photo);
    if (!preview.ok()) {
        // The timings stay 0 and raw_ms empty here.
        SharpnessTiming t;
        t.error = photo.string() + ": " + preview.error();
        return t;
    }
    return measure_sharpness(*preview, rounds);
}

void print_sharpness(const SharpnessTiming& t) {
    if (!t.error.empty()) {
        std::printf("sharpness score: not measured (%s)\n", t.error.c_str());
        return;
    }
    std::printf("sharpness score on %u x %u: median %.2f ms (CPU %.2f ms), target <= 10 ms; raw:", t.width, t.height,
                t.sharpness_ms, t.sharpness_cpu_ms);
    for (double ms : t.raw_ms) std::printf(" %.2f", ms);
    std::printf("\n");
}

}  // namespace bench
