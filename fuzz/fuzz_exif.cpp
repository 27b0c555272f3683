// libFuzzer target: the EXIF/TIFF reader and the summary built from it, over arbitrary bytes.
// Beyond "no crash, no hang, no runaway allocation" it checks the promise the file reader relies
// on: when a parse reports that it looked no further than the buffer's end, parsing the buffer
// cut at that reach gives the same result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "exif/exif_reader.h"
#include "info/exif_summary.h"

namespace {

using namespace tessaron;

bool same(const exif::ExifData& a, const exif::ExifData& b) {
    if (a.tiff_offset() != b.tiff_offset()) return false;
    for (auto ifd : {exif::Ifd::Ifd0, exif::Ifd::Ifd1, exif::Ifd::Exif}) {
        const auto& fa = a.fields(ifd);
        const auto& fb = b.fields(ifd);
        if (fa.size() != fb.size()) return false;
        for (size_t i = 0; i < fa.size(); ++i) {
            if (fa[i].tag != fb[i].tag || fa[i].value.type() != fb[i].value.type() ||
                fa[i].value.count() != fb[i].value.count() || fa[i].value.data() != fb[i].value.data())
                return false;
        }
    }
    return true;
}

void touch_every_value(const exif::ExifData& data) {
    for (auto ifd : {exif::Ifd::Ifd0, exif::Ifd::Ifd1, exif::Ifd::Exif}) {
        for (const auto& f : data.fields(ifd)) {
            (void)f.value.first_unsigned();
            (void)f.value.first_rational();
            (void)f.value.ascii_strings();
            // Display texts of huge values are slow but bounded; keep iterations fast.
            if (f.value.count() <= 4096) (void)f.value.display_text();
            if (data.find(ifd, f.tag) == nullptr) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::span<const uint8_t> input(bytes, size);
    exif::ParseReach reach;
    const auto data = exif::parse_exif(input, reach);
    if (data) touch_every_value(*data);

    if (reach.wanted_end <= size) {
        exif::ParseReach cut_reach;
        const auto cut = exif::parse_exif(input.first(size_t(reach.wanted_end)), cut_reach);
        if (cut.has_value() != data.has_value()) std::abort();
        if (cut && !same(*cut, *data)) std::abort();
    }

    const ExifSummary summary = summary_from_exif_bytes(input);
    if (data && !(summary == summary_from_exif(*data))) std::abort();
    (void)camera_line(summary);
    (void)exposure_line(summary);
    return 0;
}
