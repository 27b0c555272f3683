// tessaron-bench sidecars [PHOTOS...]: the sidecar writer thread's and the folder loader's own
// times, at 10,000 and 50,000 photos by default. Reported, for each size:
// - the loader: reading .tessaron.json and importing every XMP sidecar (median of 3);
// - the writer: from handing over one rating change to .tessaron.json replaced on disk (its stamp
//   changed: the write is synced before the rename), to both its files on disk (.tessaron.json
//   and the changed photo's XMP sidecar, whose pass writes changed sidecars first), and to the
//   status saying everything is on
//   disk (the XMP pass over the folder too), median and p95 of 20 changes made half a second
//   apart (so each starts a fresh pass, not a wait for the interval);
// - the same after another writer rewrote .tessaron.json (read again and merged), median of 5;
// - what the GUI thread pays to hand a change over (submit), median and max;
// - where a pass's time goes: each step of it alone, on the writer's own kind of state (median
//   of 5).
// The folder is a shoot half-way through culling: 60% of the photos have decisions (a fifth of
// those with IPTC fields), a third have develop settings, and every tenth frame is also a RAW.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "bench.h"
#include "platform/atomic_file.h"
#include "store/folder_loader.h"
#include "store/sidecar_saver.h"
#include "store/twin_records.h"
#include "xmp/xmp_catalog.h"
#include "xmp/xmp_document.h"
#include "catalog/photo_list.h"
#include "xmp/xmp_import.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Shoot {
    std::vector<std::string> photos;
    tessaron::MetaMap metas;
    tessaron::AdjustMap adjusts;
};

Shoot make_shoot(const fs::path& dir, size_t count) {
    Shoot s;
    std::mt19937 rng(1234);
    for (size_t i = 0; s.photos.size() < count; ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "DSC_%05zu", i);
        if (i % 10 == 0 && s.photos.size() + 1 < count) s.photos.push_back((dir / (std::string(stem) + ".ARW")).string());
        s.photos.push_back((dir / (std::string(stem) + ".JPG")).string());
    }
    for (const std::string& p : s.photos) {
        const unsigned roll = rng() % 100;
        if (roll < 60) {
            tessaron::ImageMeta& m = s.metas[p];
            m.stars = static_cast<uint8_t>(1 + rng() % 5);
            if (rng() % 4 == 0) m.color = static_cast<tessaron::ColorLabel>(1 + rng() % 5);
            m.tagged = rng() % 10 == 0;
            if (rng() % 5 == 0) {
                tessaron::IptcData iptc;
                iptc.creator = "Jeanne Photographe";
                iptc.copyright = "© 2024 Jeanne Photographe";
                iptc.caption = "Sortie de l'église, la famille au complet sur les marches";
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
            s.adjusts[p] = a;
        }
    }
    return s;
}

// The files as the previous session left them: .tessaron.json and one XMP sidecar per photo
// with something to say (the last twin decides). Written without syncing: only the reading and
// the incremental passes are measured here.
void write_folder(const fs::path& dir, const Shoot& s) {
    (void)tessaron::write_sidecar(dir, tessaron::SidecarContent{&s.metas, nullptr, nullptr});
    for (const std::string& p : s.photos) {
        const auto m = s.metas.find(p);
        const auto a = s.adjusts.find(p);
        const tessaron::ImageMeta meta = m == s.metas.end() ? tessaron::ImageMeta{} : m->second;
        const tessaron::AdjustParams adjust = a == s.adjusts.end() ? tessaron::AdjustParams{} : a->second;
        if (!tessaron::xmp_has_content(&meta, &adjust, nullptr)) continue;
        const std::string doc = tessaron::build_xmp_document(tessaron::file_name_of(p), meta, adjust, std::nullopt);
        (void)tessaron::write_file_atomic(fs::path(p).replace_extension(".xmp"), doc, /*durable=*/false);
    }
}

template <class F>
double median_ms(int runs, F&& step) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        step();
        ms.push_back(ms_since(start));
    }
    return bench::median(ms);
}

// Each step of a save pass alone, on the folder as the writer thread holds it, in the pass's
// order: the look at .tessaron.json's stamp, the twins' records to keep (all groups, then only
// those that changed), the text (every record
// formatted, as the first save of a folder does, then with the records' texts kept from the save
// before and one record changed), the synced atomic replace, the XMP pass with one photo changed.
void report_phases(const fs::path& dir, const Shoot& shoot) {
    tessaron::LoadedFolder loaded = tessaron::load_folder_sidecars(dir.string(), shoot.photos);
    tessaron::SidecarFolderState& f = *loaded.for_saver;
    const fs::path file = dir / tessaron::FOLDER_SIDECAR_NAME;
    constexpr int RUNS = 5;
    const double stamp = median_ms(RUNS, [&] { (void)tessaron::content_stamp(file); });
    std::unordered_set<std::string> keep;
    const double keep_ms = median_ms(RUNS, [&] {
        const auto list = tessaron::twin_records_to_keep(f.photos, f.metas, f.adjusts, f.crops);
        keep = std::unordered_set<std::string>(list.begin(), list.end());
    });
    tessaron::TwinRecordsToKeep twins;
    (void)twins.update(f.photos, f.metas, f.adjusts, f.crops);
    std::mt19937 rng(5);
    const double kept_twins = median_ms(RUNS, [&] {
        tessaron::ImageMeta& m = f.metas[shoot.photos[rng() % shoot.photos.size()]];
        m.stars = static_cast<uint8_t>((m.stars + 1) % 6);
        (void)twins.update(f.photos, f.metas, f.adjusts, f.crops);
    });
    std::string text;
    const double whole = median_ms(RUNS, [&] {
        text = tessaron::sidecar_json(tessaron::SidecarContent{&f.metas, &f.extras, &keep, nullptr});
    });
    tessaron::SidecarRecordTexts texts;
    (void)tessaron::sidecar_json(tessaron::SidecarContent{&f.metas, &f.extras, &keep, &texts});
    const double one = median_ms(RUNS, [&] {
        tessaron::ImageMeta& m = f.metas[shoot.photos[rng() % shoot.photos.size()]];
        m.stars = static_cast<uint8_t>((m.stars + 1) % 6);
        text = tessaron::sidecar_json(tessaron::SidecarContent{&f.metas, &f.extras, &keep, &texts});
    });
    const double write = median_ms(RUNS, [&] {
        (void)tessaron::write_file_atomic(file, text, /*durable=*/true, tessaron::TargetLink::refuse);
    });
    const double xmp = median_ms(RUNS, [&] {
        tessaron::ImageMeta& m = f.metas[shoot.photos[rng() % shoot.photos.size()]];
        m.stars = static_cast<uint8_t>((m.stars + 1) % 6);
        (void)f.xmp.merge_and_write_all(f.photos, f.metas, f.adjusts, f.crops);
    });
    std::printf("  a pass, step by step (median of %d, ms): stamp %.3f, twins to keep %.1f (kept groups, one photo changed: %.1f), text with every record "
                "formatted %.1f, text with kept records and one changed %.1f, synced replace of %.1f MB %.1f, XMP "
                "pass with one photo changed %.1f\n",
                RUNS, stamp, keep_ms, kept_twins, whole, one, text.size() / 1e6, write, xmp);
}

int run_size(size_t count) {
    std::string templ = (fs::temp_directory_path() / "tessaron-bench-sidecars-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = templ;
    const Shoot shoot = make_shoot(dir, count);
    write_folder(dir, shoot);
    const auto json_size = fs::file_size(dir / tessaron::FOLDER_SIDECAR_NAME);

    std::vector<double> load_ms;
    tessaron::LoadedFolder loaded;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        loaded = tessaron::load_folder_sidecars(dir.string(), shoot.photos);
        load_ms.push_back(ms_since(start));
    }

    auto [tx, rx] = tessaron::make_channel<tessaron::SaverStatus>();
    tessaron::SidecarSaver saver(tx);
    saver.open_folder(std::move(loaded.for_saver));
    std::mt19937 rng(99);
    std::vector<double> pass_ms, json_ms, both_ms, submit_us;
    const fs::path json_file = dir / tessaron::FOLDER_SIDECAR_NAME;
    size_t failures = 0;
    uint64_t handed = 1;  // open_folder
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::string& photo = shoot.photos[rng() % shoot.photos.size()];
        tessaron::SidecarChanges change;
        tessaron::ImageMeta meta = loaded.metas[photo];
        meta.stars = static_cast<uint8_t>((meta.stars + 1) % 6);
        loaded.metas[photo] = meta;
        change.metas.emplace_back(photo, meta);
        const auto stamp_before = tessaron::content_stamp(json_file);
        const fs::path xmp_file = tessaron::xmp_sidecar_path(photo);
        const auto xmp_before = tessaron::content_stamp(xmp_file);
        const auto start = Clock::now();
        saver.submit(std::move(change));
        submit_us.push_back(ms_since(start) * 1000.0);
        ++handed;
        std::optional<double> on_disk, xmp_on_disk;
        for (;;) {
            if (!on_disk && tessaron::content_stamp(json_file) != stamp_before) on_disk = ms_since(start);
            if (!xmp_on_disk && tessaron::content_stamp(xmp_file) != xmp_before) xmp_on_disk = ms_since(start);
            auto r = rx.try_recv();
            if (r.status == tessaron::RecvStatus::Value && r.value->covers >= handed) {
                if (r.value->state != tessaron::SaverStatus::State::saved) ++failures;
                break;
            }
            if (r.status != tessaron::RecvStatus::Value) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        pass_ms.push_back(ms_since(start));
        // The status comes after the write: a replace the polling missed (it never is) counts then.
        json_ms.push_back(on_disk.value_or(pass_ms.back()));
        both_ms.push_back(std::max(json_ms.back(), xmp_on_disk.value_or(pass_ms.back())));
    }

    // The same change when another writer (a second window, a sync tool) rewrote .tessaron.json
    // since: the pass reads it again and merges it before writing.
    std::vector<double> merge_ms;
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        tessaron::MetaMap theirs = tessaron::load_sidecar(dir).entries;
        theirs[shoot.photos[rng() % shoot.photos.size()]].tagged ^= true;
        (void)tessaron::write_sidecar(dir, tessaron::SidecarContent{&theirs, nullptr, nullptr});
        const std::string& photo = shoot.photos[rng() % shoot.photos.size()];
        tessaron::SidecarChanges change;
        tessaron::ImageMeta meta = loaded.metas[photo];
        meta.stars = static_cast<uint8_t>((meta.stars + 1) % 6);
        loaded.metas[photo] = meta;
        change.metas.emplace_back(photo, meta);
        const auto start = Clock::now();
        saver.submit(std::move(change));
        ++handed;
        for (;;) {
            auto r = rx.try_recv();
            if (r.status == tessaron::RecvStatus::Value && r.value->covers >= handed) {
                if (r.value->state != tessaron::SaverStatus::State::saved) ++failures;
                break;
            }
            if (r.status != tessaron::RecvStatus::Value) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        merge_ms.push_back(ms_since(start));
    }

    std::printf("sidecars, %zu photos (.tessaron.json %.1f MB)\n", shoot.photos.size(), json_size / 1e6);
    std::printf("  loader (read .tessaron.json + import every XMP sidecar): median %.0f ms (runs:", bench::median(load_ms));
    for (double v : load_ms) std::printf(" %.0f", v);
    std::printf(")\n");
    std::printf("  writer, one rating change until .tessaron.json is replaced on disk: median %.1f ms, p95 %.1f ms, "
                "max %.1f ms over %zu changes%s\n",
                bench::median(json_ms), bench::percentile(json_ms, 95), bench::percentile(json_ms, 100), json_ms.size(),
                failures ? " (SOME FAILED)" : "");
    std::printf("    runs (ms):");
    for (double v : json_ms) std::printf(" %.0f", v);
    std::printf("\n");
    std::printf("  writer, one rating change until both its files are on disk (.tessaron.json and the photo's XMP "
                "sidecar): median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                bench::median(both_ms), bench::percentile(both_ms, 95), bench::percentile(both_ms, 100));
    std::printf("    runs (ms):");
    for (double v : both_ms) std::printf(" %.0f", v);
    std::printf("\n");
    std::printf("  writer, one rating change until the status says saved (folder sidecar + XMP pass): median %.1f ms, "
                "p95 %.1f ms, max %.1f ms\n",
                bench::median(pass_ms), bench::percentile(pass_ms, 95), bench::percentile(pass_ms, 100));
    std::printf("    runs (ms):");
    for (double v : pass_ms) std::printf(" %.0f", v);
    std::printf("\n");
    std::printf("  writer, one rating change after another writer rewrote .tessaron.json (read again, merged, "
                "written): median %.1f ms (runs:",
                bench::median(merge_ms));
    for (double v : merge_ms) std::printf(" %.0f", v);
    std::printf(")\n");
    std::printf("  GUI thread, handing the change over (submit): median %.1f us, max %.1f us\n", bench::median(submit_us),
                bench::percentile(submit_us, 100));
    report_phases(dir, shoot);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return failures ? 1 : 0;
}

int run(const std::vector<std::string>& args) {
    std::vector<size_t> sizes;
    for (const auto& a : args) sizes.push_back(static_cast<size_t>(std::strtoul(a.c_str(), nullptr, 10)));
    if (sizes.empty()) sizes = {10000, 50000};
    int rc = 0;
    for (size_t n : sizes) {
        if (n == 0) {
            std::fprintf(stderr, "usage: tessaron-bench sidecars [PHOTOS...]\n");
            return 2;
        }
        rc |= run_size(n);
    }
    return rc;
}

const bench::Registrar registrar("sidecars",
                                 "[PHOTOS...]  sidecar writer thread and folder loader (default 10000 and 50000 photos)",
                                 run);

}  // namespace
