#pragma once
// Separable resampling of 8-bit images to exact dimensions, and the fit-within-a-square size rule
// that thumbnails, previews and exports share.
#include <cstdint>
#include <memory>

#include "decoder/decoded_image.h"

namespace tessaron::decoder {

enum class ResampleFilter {
    Triangle,  // bilinear: thumbnails and previews
    Lanczos3,  // sharper: exports
};

struct ImageSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The size that fits within max_side × max_side with the aspect ratio kept: ratio = min(S/W, S/H)
// in double precision, each side rounded half away from zero, at least 1. A size that already fits
// is returned unchanged. Symmetric in width and height, so it commutes with 90° rotations.
ImageSize fit_within(uint32_t width, uint32_t height, uint32_t max_side);

// Resamples to exactly width × height (both at least 1) with the given filter. When shrinking, the
// filter is widened by the shrink factor so every source pixel contributes; at the borders the
// weights that fall outside the image are dropped and the rest renormalised.
// With `add_alpha`, an RGB source gives RGBA output (alpha 255) in the same pass, which spares
// the loaders a separate conversion of the result.
DecodedImage resize(const DecodedImage& src, uint32_t width, uint32_t height, ResampleFilter filter,
                    bool add_alpha = false);

// The same resampling fed one source row at a time, top to bottom, so that a decoder can hand
// over its rows as it produces them: only the few source rows that the filter window spans are
// held, never the whole source picture.
//
// With `helper_thread`, the output rows are computed on a thread of its own (at the priority of
// shown background work) while the caller produces the next source rows, so that resampling
// overlaps decoding on a second core; the output is byte for byte the same. Where no thread can be
// started the rows are computed on the caller's thread. Rows are still given by one thread only.
class RowResampler {
public:
    RowResampler(uint32_t src_width, uint32_t src_height, uint8_t channels, uint32_t width, uint32_t height,
                 ResampleFilter filter, bool add_alpha = false, bool helper_thread = false);
    ~RowResampler();
    RowResampler(const RowResampler&) = delete;
    RowResampler& operator=(const RowResampler&) = delete;

    // Where the next source row (src_width × channels bytes) is to be written, then commit_row().
    uint8_t* next_row();
    void commit_row();
    // Copies a source row in and commits it.
    void push_row(const uint8_t* row);
    // The resampled image, once every source row has been given.
    DecodedImage finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessaron::decoder
