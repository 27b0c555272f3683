#include "transfer/export.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/utf8.h"
#include "decoder/decoder.h"
#include "transfer/destination.h"
#include "transfer/export_stream.h"
#include "vars/name_parts.h"

namespace tessaron {

decoder::ImageSize export_size(uint32_t width, uint32_t height, uint32_t long_side) {
    if (long_side == 0 || std::max(width, height) <= long_side) return {width, height};
    return decoder::fit_within(width, height, long_side);
}

namespace {

// The photo decoded, brought to size and encoded. A JPEG file that is upright as stored streams
// its rows through an ExportSink; anything else is decoded whole first. Both give the same bytes.
Result<std::string> encode_photo(const fs::path& photo, uint32_t long_side, int quality) {
    ExportSink sink(long_side, quality);
    auto decoded = decoder::decode_photo_rows(photo, sink);
    if (!decoded) return make_error(decoded.error());
    if (!*decoded) return sink.finish();
    decoder::DecodedImage image = std::move(**decoded);
    const decoder::ImageSize size = export_size(image.width, image.height, long_side);
    if (size.width != image.width || size.height != image.height)
        image = decoder::resize(image, size.width, size.height, decoder::ResampleFilter::Lanczos3);
    if (image.channels != 3) image = decoder::to_rgb(image);
    return encode_export_jpeg(image, quality);
}

}  // namespace

Result<fs::path> export_item(const fs::path& photo, const TransferJob& job, const platform::FileOps& ops) {
    auto encoded = encode_photo(photo, job.long_side, job.quality);
    if (!encoded) return make_error(encoded.error());

    const std::string file_name = photo.filename().string();
    std::string stem = split_file_name(file_name).stem;
    if (stem.empty() || !is_valid_utf8(file_name)) stem = "photo";
    // The whole file is written under a hidden name and renamed into place without replacing:
    // a crash or a full disk never leaves a truncated picture under the final name.
    return place_unique(job.destination, stem + ".jpg",
                        [&](const fs::path& candidate) { return ops.write_new(candidate, *encoded); });
}

}  // namespace tessaron
