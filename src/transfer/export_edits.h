#pragma once
// The export's "apply the adjustments and the crop" stage: rows of the full-size upright picture
// come in, the crop's rows and columns are kept, the adjustments are applied a band of rows at a
// time (the same pixel operation as the renders), and the result goes on to the export's sink.
// Only one band is held, so memory stays bounded whatever the picture's size. For a reduced export
// the decoder is asked for the smallest DCT halving whose crop still holds the exported size, and
// the adjustments run at that size: far less to decode and adjust, and the pixel operation works
// on each pixel alone, so it gives the same picture up to the resampling.
#include <cstdint>
#include <optional>
#include <vector>

#include "common/image.h"
#include "decoder/jpeg_codec.h"
#include "develop/adjust_params.h"
#include "transfer/export_stream.h"

namespace tessaron {

// The crop in whole pixels of a width × height picture: [x0, x1) × [y0, y1), at least 1 × 1.
// An unusable crop (not finite, outside, empty) is the whole picture.
struct PixelRect {
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t width() const { return x1 - x0; }
    uint32_t height() const { return y1 - y0; }
};
PixelRect crop_pixels(const CropRect& crop, uint32_t width, uint32_t height);

class EditingSink final : public decoder::RowSink {
public:
    // Rows per band handed to the pixel operation.
    static constexpr uint32_t BAND_ROWS = 64;

    // `long_side`: the export's limit (0: the original size), which allows a reduced decode.
    EditingSink(ExportSink& next, const AdjustParams& params, const CropRect& crop, uint32_t long_side = 0);

    // The smallest DCT scale of 1, 2 or 4 eighths whose cropped picture still covers the exported
    // size (export_size of the crop at full size), for an upright RGB picture; 8 otherwise.
    unsigned row_scale(uint32_t full_width, uint32_t full_height, uint8_t channels,
                       std::optional<decoder::Orientation> orientation) override;

    // Upright RGB only (the next sink is offered the cropped size); anything else is declined.
    bool begin(uint32_t width, uint32_t height, uint8_t channels,
               std::optional<decoder::Orientation> orientation) override;
    uint8_t* next_row() override;
    void commit_row() override;

    // Once every row is in: hands the last band on.
    void finish();

private:
    void flush_band();

    ExportSink& next_;
    AdjustParams params_;
    CropRect crop_;
    uint32_t long_side_ = 0;
    // The full-size picture's exported size, once row_scale() has chosen a reduced scale.
    std::optional<decoder::ImageSize> output_size_;
    bool adjust_ = false;
    PixelRect rect_;
    uint32_t width_ = 0;
    uint32_t row_ = 0;            // rows received
    std::vector<uint8_t> input_;  // one full-width RGB row
    RgbaImage band_;              // cropped rows waiting for the pixel operation
    uint32_t band_rows_ = 0;
};

}  // namespace tessaron
