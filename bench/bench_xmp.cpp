// tessaron-bench xmp [PHOTOS]: the XMP save pass after one rating change in a folder of PHOTOS
// photos (5,000 by default). Budget: 16 ms median on the calling thread, change included.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench.h"
#include "xmp/xmp_import.h"
#include "xmp/xmp_sidecar_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double BUDGET_MS = 16.0;
constexpr int CHANGES = 400;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A shoot as a camera leaves it: every tenth frame also as RAW (sharing its JPEG's sidecar), and
// the culling, IPTC, develop and crop decisions of a photographer half-way through the folder.
struct Folder {
    // These strings are the keys of the three maps below; a photo missing from a map has no
    // decision of that kind.
    std::vector<std::string> photos;
    tessaron::MetaMap metas;
    tessaron::AdjustMap adjusts;
    tessaron::CropMap crops;
};

// Makes path names only and creates no image file. The seed is fixed, so runs with the same count
// get the same photos and decisions, which keeps their timings comparable.
Folder make_folder(const fs::path& dir, size_t count) {
    Folder f;
    std::mt19937 rng(1234);
    for (size_t i = 0; f.photos.size() < count; ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "DSC_%05zu", i);
        // A RAW takes a second place, so it is added only when its JPEG still fits: with a count
        // of 12, stems 0 to 9 give 11 photos and stem 10 adds its JPEG alone, ending at exactly
        // 12.
        if (i % 10 == 0 && f.photos.size() + 1 < count) f.photos.push_back((dir / (std::string(stem) + ".ARW")).string());
        f.photos.push_back((dir / (std::string(stem) + ".JPG")).string());
    }
    for (const std::string& p : f.photos) {
        // One roll from 0 to 99 drives all three maps, so the decisions overlap: 30 gets metadata,
        // adjustments and a crop, 60 only the last two, and 61 nothing.
        const unsigned roll = rng() % 100;
        if (roll < 60) {
            tessaron::ImageMeta& m = f.metas[p];
            m.stars = static_cast<uint8_t>(rng() % 6);
            if (rng() % 4 == 0) m.color = static_cast<tessaron::ColorLabel>(1 + rng() % 5);
            m.tagged = rng() % 10 == 0;
            if (rng() % 5 == 0) {
                tessaron::IptcData iptc;
                iptc.creator = "Jeanne Photographe";
                iptc.copyright = "© 2024 Jeanne Photographe";
                iptc.city = "Lyon";
                iptc.country = "France";
                iptc.keywords = {"mariage", "église", "famille"};
                m.iptc = iptc;
            }
        }
        if (roll % 3 == 0) {
            tessaron::AdjustParams a;
            a.brightness = 0.25f;
            a.contrast = 10;
            a.temperature = -5;
            f.adjusts[p] = a;
        }
        if (roll % 10 == 0) f.crops[p] = tessaron::CropRect{0.05f, 0.05f, 0.95f, 0.9f};
    }
    return f;
}

int run(const std::vector<std::string>& args) {
    // strtoul gives 0 for text that does not start with a number, so such an argument ends at the
    // usage message just as an explicit 0 does.
    const size_t count = args.empty() ? 5000 : static_cast<size_t>(std::strtoul(args[0].c_str(), nullptr, 10));
    if (count == 0) {
        std::fprintf(stderr, "usage: tessaron-bench xmp [PHOTOS]\n");
        return 2;
    }
    std::string templ = (fs::temp_directory_path() / "tessaron-bench-xmp-XXXXXX").string();
    // mkdtemp replaces the X's inside templ itself, so dir can be taken from it only afterwards.
    if (!mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = templ;
    Folder f = make_folder(dir, count);

    tessaron::XmpSidecarWriter writer;
    auto start = Clock::now();
    // The same writer is kept for the timed changes and the idle passes further down, so those
    // start after a full pass over the folder.
    const auto first = writer.write_all(f.photos, f.metas, f.adjusts, f.crops);
    const double first_ms = ms_since(start);

    // Opening the folder again: the import reads every sidecar and tells a fresh writer about them.
    tessaron::MetaMap metas;
    tessaron::AdjustMap adjusts;
    tessaron::CropMap crops;
    tessaron::XmpSidecarWriter reopened;
    start = Clock::now();
    tessaron::import_xmp_sidecars(f.photos, metas, adjusts, crops, &reopened);
    const double import_ms = ms_since(start);
    start = Clock::now();
    const auto after_open = reopened.write_all(f.photos, metas, adjusts, crops);
    const double after_open_ms = ms_since(start);

    std::mt19937 rng(99);
    std::vector<double> samples;
    size_t odd_passes = 0;
    for (int i = 0; i < CHANGES; ++i) {
        const std::string& photo = f.photos[rng() % f.photos.size()];
        // The clock starts before the map access because operator[] may have to insert an entry
        // for a photo without metadata, and that cost belongs to the change.
        start = Clock::now();
        tessaron::ImageMeta& m = f.metas[photo];
        // Steps through 0 to 5 and from 5 back to 0, so the new rating differs from the old one
        // every time.
        m.stars = static_cast<uint8_t>((m.stars + 1) % 6);
        const auto report = writer.write_all(f.photos, f.metas, f.adjusts, f.crops);
        samples.push_back(ms_since(start));
        // At most one sidecar is looked at (none when the photo's twin decides its sidecar).
        if (report.written + report.deleted + report.checked + report.failed > 1) ++odd_passes;
    }
    const double median = bench::median(samples);

    // What grows with the folder: a pass in which nothing changed.
    std::vector<double> idle;
    // The loop above already passed its last change to the writer, so these passes hand over the
    // same data as the pass before them.
    for (int i = 0; i < 50; ++i) {
        start = Clock::now();
        writer.write_all(f.photos, f.metas, f.adjusts, f.crops);
        idle.push_back(ms_since(start));
    }

    std::printf("xmp save pass, %zu photos (%zu sidecars written by the first pass in %.1f ms)\n", f.photos.size(),
                first.written, first_ms);
    // Sidecars that failed are in neither the rewritten count nor the total printed here.
    std::printf("  import on reopening: %.1f ms; first pass after it: %.2f ms, %zu of %zu sidecars rewritten\n",
                import_ms, after_open_ms, after_open.written + after_open.deleted,
                after_open.written + after_open.deleted + after_open.unchanged + after_open.checked);
    std::printf("  one rating change + save pass: median %.2f ms, p95 %.2f ms, max %.2f ms over %d changes "
                "(budget %.0f ms median): %s\n",
                median, bench::percentile(samples, 95), bench::percentile(samples, 100), CHANGES, BUDGET_MS,
                median <= BUDGET_MS ? "OK" : "OVER BUDGET");
    std::printf("  of which the walk over the folder (a pass with nothing changed): median %.2f ms\n",
                bench::median(idle));
    if (odd_passes) std::printf("  WARNING: %zu passes looked at more than one sidecar\n", odd_passes);

    // With an error_code the removal reports failure instead of throwing, so a leftover folder
    // does not change the exit status.
    std::error_code ec;
    fs::remove_all(dir, ec);
    // Both conditions must hold: a median of 10 ms still returns 1 if a single pass looked at two
    // sidecars.
    return median <= BUDGET_MS && odd_passes == 0 ? 0 : 1;
}

const bench::Registrar registrar("xmp", "[PHOTOS]  XMP save pass after one rating change (default 5000 photos)", run);

}  // namespace
