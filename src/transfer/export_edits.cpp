/*
 * Cuts the crop out of a picture arriving row by row, adjusts it in bands and passes RGB rows to
 * the next sink. row_scale() may first choose a reduced decode and note the exported size, which
 * begin() passes on while it sizes the buffers. Each row is then written into next_row() and
 * handed over by commit_row(). finish() must follow the last row, before the next sink is
 * finished.
 */
#include "transfer/export_edits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "develop/adjustments.h"
#include "develop/crop_geometry.h"
#include "transfer/export.h"

namespace tessaron {

PixelRect crop_pixels(const CropRect& crop, uint32_t width, uint32_t height) {
    PixelRect r{0, 0, width, height};
    const std::optional<CropRect> usable = usable_crop(crop);
    if (!usable || usable->is_full_frame() || width == 0 || height == 0) return r;
    auto edge = [](float f, uint32_t size) {
        return static_cast<uint32_t>(std::clamp(std::lround(f * static_cast<float>(size)), 0L, long{size}));
    };
    // Capping the start at size - 1 and the end at start + 1 keeps one pixel at least: with width
    // 100, left 0.999 and right 1 round to 100 and 100, giving [99, 100).
    r.x0 = std::min(edge(usable->left, width), width - 1);
    r.y0 = std::min(edge(usable->top, height), height - 1);
    r.x1 = std::max(edge(usable->right, width), r.x0 + 1);
    r.y1 = std::max(edge(usable->bottom, height), r.y0 + 1);
    return r;
}

EditingSink::EditingSink(ExportSink& next, const AdjustParams& params, const CropRect& crop, uint32_t long_side)
    : next_(next), params_(params), crop_(crop), long_side_(long_side), adjust_(!params.is_zero()) {}

unsigned EditingSink::row_scale(uint32_t full_width, uint32_t full_height, uint8_t channels,
                                std::optional<decoder::Orientation> orientation) {
    // A size left from an earlier call must not reach begin() when full scale is chosen.
    output_size_.reset();
    // The same pictures begin() declines are decoded at full size, whole.
    if (long_side_ == 0 || channels != 3 || (orientation && *orientation != decoder::Orientation::Normal)) return 8;
    const PixelRect full = crop_pixels(crop_, full_width, full_height);
    const decoder::ImageSize want = export_size(full.width(), full.height(), long_side_);
    if (want.width == full.width() && want.height == full.height()) return 8;
    // Only the halvings: libjpeg-turbo's 1/8, 2/8 and 4/8 inverse DCTs are its vectorised ones,
    // the others run in plain C (on a 24 MP file 3/8 took as long as 4/8, and 5/8 longer than 8/8).
    for (unsigned m : {1u, 2u, 4u}) {
        // libjpeg's output size at m/8: rounded up.
        const auto scaled = [m](uint32_t side) { return static_cast<uint32_t>((uint64_t{side} * m + 7) / 8); };
        const PixelRect r = crop_pixels(crop_, scaled(full_width), scaled(full_height));
        // For an uncropped 6000 × 4000 picture limited to 1500, want is 1500 × 1000: m = 1 gives
        // 750 × 500, too small, and m = 2 gives exactly 1500 × 1000, so 2 is returned.
        if (r.width() >= want.width && r.height() >= want.height) {
            output_size_ = want;
            return m;
        }
    }
    return 8;
}

bool EditingSink::begin(uint32_t width, uint32_t height, uint8_t channels,
                        std::optional<decoder::Orientation> orientation) {
    if (channels != 3 || (orientation && *orientation != decoder::Orientation::Normal)) return false;
    rect_ = crop_pixels(crop_, width, height);
    // Given before the next sink begins, because rect_ is now measured on the reduced picture and
    // its rounding may differ from the full-size crop's.
    if (output_size_) next_.set_output_size(*output_size_);
    if (!next_.begin(rect_.width(), rect_.height(), 3, decoder::Orientation::Normal)) return false;
    width_ = width;
    input_.assign(size_t{width} * 3, 0);
    band_.width = rect_.width();
    band_.height = BAND_ROWS;
    // Alpha is set to 255 once here; commit_row() writes only the three colours.
    band_.pixels.assign(size_t{band_.width} * BAND_ROWS * 4, 255);
    return true;
}

uint8_t* EditingSink::next_row() { return input_.data(); }

void EditingSink::commit_row() {
    const uint32_t y = row_++;
    // Rows outside the crop are still counted, since row_ is the position in the whole picture.
    if (y < rect_.y0 || y >= rect_.y1) return;
    const uint8_t* src = input_.data() + size_t{rect_.x0} * 3;
    uint8_t* dst = band_.pixels.data() + size_t{band_rows_} * band_.width * 4;
    for (uint32_t x = 0; x < band_.width; ++x) {
        dst[4 * x] = src[3 * x];
        dst[4 * x + 1] = src[3 * x + 1];
        dst[4 * x + 2] = src[3 * x + 2];
    }
    if (++band_rows_ == BAND_ROWS) flush_band();
}

void EditingSink::flush_band() {
    if (band_rows_ == 0) return;
    RgbaImage part;
    const RgbaImage* rows = &band_;
    if (adjust_) {
        if (band_rows_ != band_.height) {
            // The last band: only its rows go through.
            band_.height = band_rows_;
            // Shrinking the band suits only the end of the picture, as nothing but begin()
            // restores its height: 200 cropped rows go through as 64, 64, 64 and 8.
            band_.pixels.resize(size_t{band_.width} * band_rows_ * 4);
        }
        part = apply_adjustments(band_, params_);
        rows = &part;
    }
    for (uint32_t r = 0; r < band_rows_; ++r) {
        const uint8_t* src = rows->pixels.data() + size_t{r} * band_.width * 4;
        uint8_t* dst = next_.next_row();
        for (uint32_t x = 0; x < band_.width; ++x) {
            dst[3 * x] = src[4 * x];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x + 2];
        }
        next_.commit_row();
    }
    band_rows_ = 0;
}

// A second call does nothing, the band being empty by then.
void EditingSink::finish() { flush_band(); }

}  // namespace tessaron
