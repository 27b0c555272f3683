#include "app/develop/adjusted_histogram.h"

#include <algorithm>
#include <cstring>

#include "develop/adjustments.h"
#include "transfer/export_edits.h"

namespace tessaron {

Histogram adjusted_histogram(const RgbaImage& preview, const AdjustParams& values,
                             const std::optional<CropRect>& crop) {
    const uint64_t all = uint64_t{preview.width} * preview.height;
    if (all == 0 || preview.pixels.size() != all * 4) return Histogram{};
    const PixelRect r = crop ? crop_pixels(*crop, preview.width, preview.height)
                             : PixelRect{0, 0, preview.width, preview.height};
    const uint64_t w = r.x1 - r.x0, n = w * (r.y1 - r.y0);
    // The samples compute_histogram would take from the cropped picture (every step-th pixel in
    // row order), gathered into one row; that row is short enough to be counted whole.
    const uint64_t step = std::max<uint64_t>(1, n / HISTOGRAM_SAMPLE_TARGET);
    RgbaImage samples;
    samples.height = 1;
    samples.width = static_cast<uint32_t>((n + step - 1) / step);
    samples.pixels.resize(size_t{samples.width} * 4);
    uint8_t* out = samples.pixels.data();
    for (uint64_t i = 0; i < n; i += step, out += 4) {
        const uint64_t x = r.x0 + i % w, y = r.y0 + i / w;
        std::memcpy(out, &preview.pixels[(y * preview.width + x) * 4], 4);
    }
    return compute_histogram(values.is_zero() ? samples : apply_adjustments(samples, values));
}

}  // namespace tessaron
