#include "transfer/export.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/utf8.h"
#include "decoder/decoder.h"
#include "info/exif_summary.h"
#include "transfer/destination.h"
#include "transfer/export_edits.h"
#include "transfer/export_metadata.h"
#include "transfer/export_stream.h"
#include "vars/file_name.h"
#include "vars/name_parts.h"
#include "vars/template.h"

namespace tessaron {

decoder::ImageSize export_size(uint32_t width, uint32_t height, uint32_t long_side) {
    if (long_side == 0 || std::max(width, height) <= long_side) return {width, height};
    return decoder::fit_within(width, height, long_side);
}

// The photo decoded, brought to size and encoded. A JPEG file that is upright as stored streams
// its rows through an ExportSink (behind an EditingSink when edits apply); anything else is
// decoded whole first. Both give the same bytes, except that a reduced export with edits streams
// from a smaller DCT scale (export_edits.h) where the whole picture is adjusted at full size.
Result<std::string> encode_export_pixels(const fs::path& photo, uint32_t long_side, int quality,
                                         const std::optional<ExportEdits>& edits) {
    ExportSink sink(long_side, quality);
    if (edits) {
        EditingSink editing(sink, edits->adjustments, edits->crop, long_side);
        auto decoded = decoder::decode_photo_rows(photo, editing);
        if (!decoded) return make_error(decoded.error());
        if (*decoded) {
            // Whole picture: its rows go through the same stage, one at a time.
            decoder::DecodedImage image = std::move(**decoded);
            if (image.channels != 3) image = decoder::to_rgb(image);
            if (!editing.begin(image.width, image.height, 3, decoder::Orientation::Normal))
                return make_error("the export could not start its encoder");
            for (uint32_t y = 0; y < image.height; ++y) {
                std::memcpy(editing.next_row(), image.pixels.data() + size_t{y} * image.row_bytes(), image.row_bytes());
                editing.commit_row();
            }
        }
        editing.finish();
        return sink.finish();
    }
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

std::string export_file_name(const fs::path& path, const std::string& name_template, uint64_t position,
                             const std::optional<ExifSummary>& summary, uint8_t stars) {
    std::string stem;
    if (is_valid_utf8(path.filename().string())) {
        TemplateContext context;
        context.path = path;
        context.summary = summary;
        context.seq = sequence_number(1, position);
        context.stars = stars;
        stem = sanitize_file_name(expand_template(name_template, context));
    }
    if (stem.empty()) stem = "photo";
    return stem + ".jpg";
}

Result<fs::path> export_item(const fs::path& photo, const TransferJob& job, const platform::FileOps& ops) {
    return export_item(TransferItem{photo, {}, {}, {}}, job, 0, ops);
}

Result<fs::path> export_item(const TransferItem& item, const TransferJob& job, uint64_t position,
                             const platform::FileOps& ops) {
    const fs::path& photo = item.path;
    std::optional<ExportEdits> edits;
    if (job.apply_edits) edits = ExportEdits{item.adjustments, item.crop};
    auto pixels = encode_export_pixels(photo, job.long_side, job.quality, edits);
    if (!pixels) return make_error(pixels.error());
    const auto encoded = with_metadata(*pixels, exif_for_export(read_exif_segment(photo), job.include_gps), item.meta);

    std::optional<ExifSummary> summary;
    if (job.name_template != "{filename}") summary = read_exif_summary(photo.string());
    const std::string name = export_file_name(photo, job.name_template, position, summary, item.meta.stars);
    // The whole file is written under a hidden name and renamed into place without replacing:
    // a crash or a full disk never leaves a truncated picture under the final name.
    return place_unique(job.destination, name,
                        [&](const fs::path& candidate) { return ops.write_new(candidate, encoded); });
}

}  // namespace tessaron
