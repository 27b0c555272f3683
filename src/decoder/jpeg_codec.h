#pragma once
// JPEG decoding and encoding through libjpeg(-turbo). A decode asked to fit a size shrinks in the
// DCT domain to the smallest scale (1/8 to 8/8) whose output still covers the fitted size and
// resamples the rest of the way (triangle filter) as the rows come, so the larger picture is
// never held whole. A frame header whose full-size picture would exceed the memory limit is
// refused before any pixel buffer is allocated. Damaged streams end the decode with libjpeg's
// own message.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "common/result.h"
#include "decoder/decoded_image.h"
#include "decoder/orientation.h"

namespace tessaron::decoder {

// Allocation limit of one decode: output pixels plus, for progressive streams, the coefficients.
inline constexpr uint64_t DECODER_MEMORY_LIMIT = uint64_t{512} << 20;
// More scans than any real progressive encoder writes; beyond it a stream only burns time.
inline constexpr int MAX_PROGRESSIVE_SCANS = 1000;

// Takes the rows of a full-size decode one at a time, top to bottom, in place of a picture held
// whole: the export encodes or resamples them as they come, on a second core.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Called once the picture's size and row form (1 grey or 3 RGB channels) and the stream's own
    // EXIF orientation are known. False declines: the decode then fills a picture as usual.
    virtual bool begin(uint32_t width, uint32_t height, uint8_t channels, std::optional<Orientation> orientation) = 0;
    // Asked first, with the full size, the row form and the orientation begin() will be told of:
    // the DCT scale in eighths (1 to 8) the rows may come at. Below 8 the decoder shrinks the
    // picture in the DCT domain, which is much faster than decoding it whole, and begin() gets
    // the smaller size; it must then take the rows (a decline fails the decode).
    virtual unsigned row_scale(uint32_t /*full_width*/, uint32_t /*full_height*/, uint8_t /*channels*/,
                               std::optional<Orientation> /*orientation*/) {
        return 8;
    }
    // Where the next row goes (width × channels bytes), then commit_row() once it is written.
    virtual uint8_t* next_row() = 0;
    virtual void commit_row() = 0;
};

// A rectangle of pixels: columns [x, x + width), rows [y, y + height).
struct PixelRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct JpegDecodeOptions {
    // 0: full resolution. Otherwise the result is exactly fit_within(full size, fit_max_side).
    uint32_t fit_max_side = 0;
    // Count the bytes read from the file as photo bytes (not for thumbnail cache files).
    bool count_photo_bytes = true;
    // Produce RGBA (alpha 255) straight from the decoder instead of grey or RGB.
    bool rgba = false;
    // Resample on a helper thread while decoding (see RowResampler): for a single large picture
    // someone waits for, not for the many small ones that already keep every core busy.
    bool resample_helper = false;
    // Offered the rows of a full-size, non-RGBA decode (fit_max_side 0, rgba false); ignored otherwise.
    RowSink* sink = nullptr;
    // Only this rectangle of the stored (not oriented) full-size picture, which must lie inside
    // it: the rows above it are skipped without inverse DCT, those below are never read, and the
    // columns outside it are not transformed (libjpeg-turbo's partial decode). With a region,
    // fit_max_side and sink are ignored.
    std::optional<PixelRect> region;
    // Read the headers only: the result has the full size and the orientation, no pixels.
    bool header_only = false;
};

struct JpegPicture {
    DecodedImage image;  // as stored (not oriented), fitted when asked; grey, RGB or (asked for) RGBA
    uint32_t full_width = 0;
    uint32_t full_height = 0;
    uint32_t decoded_width = 0;  // what the decoder produced at its DCT scale, before resampling
    uint32_t decoded_height = 0;
    std::optional<Orientation> orientation;  // from the stream's own EXIF (APP1) data
    bool rows_streamed = false;              // the sink took every row; `image` is empty
};

Result<JpegPicture> decode_jpeg_memory(std::span<const uint8_t> bytes, const JpegDecodeOptions& options = {});
Result<JpegPicture> decode_jpeg_file(const std::filesystem::path& path, const JpegDecodeOptions& options = {});

// Encodes 8-bit grey, RGB or RGBA pixels (alpha ignored) as a baseline JPEG of the given quality,
// 8-bit YCbCr without metadata.
Result<std::string> encode_jpeg(const DecodedImage& image, int quality);

}  // namespace tessaron::decoder
