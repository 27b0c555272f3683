#pragma once
// JPEG export of one photo: decoded whole and upright (a RAW file's largest embedded preview),
// cropped and adjusted at full size when the job asks (export_edits.h), reduced with a Lanczos-3
// filter when its longer side exceeds the limit, and written as a baseline JPEG carrying the
// source's EXIF, the photo's IPTC and XMP values and an sRGB profile (export_metadata.h).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "decoder/decoded_image.h"
#include "decoder/resample.h"
#include "info/exif_summary.h"
#include "platform/platform.h"
#include "transfer/transfer_job.h"

namespace tessaron {

// Encodes 8-bit RGB (or grey/RGBA, converted) as exactly these segments: SOI, APP0 JFIF 1.02
// (aspect ratio 1:1, no thumbnail), DQT 0 and 1 (the annex K tables scaled for `quality`, 1..100,
// 0 counting as 1), SOF0 with Y/Cb/Cr all sampled 1×1, DHT with the four standard tables, SOS,
// EOI. No EXIF, no ICC profile.
Result<std::string> encode_export_jpeg(const decoder::DecodedImage& image, int quality);

// Gives the encoder its next RGB row (width × 3 bytes, top to bottom), or null when the rows stop
// short (the encoding then fails). The row stays valid until the next call.
using ExportRowSource = std::function<const uint8_t*()>;

// The same file written from rows given one at a time, so that a decoder on another thread can
// feed the encoder as it goes.
Result<std::string> encode_export_jpeg_rows(uint32_t width, uint32_t height, int quality,
                                            const ExportRowSource& next_row);

// The exported size: unchanged when long_side is 0 or the image fits, else the longer side
// brought to long_side with the ratio kept (nearest integer, at least 1).
decoder::ImageSize export_size(uint32_t width, uint32_t height, uint32_t long_side);

// The exported file's name for the photo at `path`: `name_template` expanded (with `summary` for
// the EXIF variables, `position` for {seq}, `stars`), made usable as a file name, ".jpg" added;
// "photo.jpg" when the result is empty or the file name is not UTF-8. The cleaning removes every
// path separator and leading dot, so the name never leads out of the destination folder.
std::string export_file_name(const fs::path& path, const std::string& name_template, uint64_t position,
                             const std::optional<ExifSummary>& summary, uint8_t stars);

// Exports `item` into job.destination as "<name>.jpg", the name from job.name_template ("photo"
// when it comes out empty), with the next free number when taken. `position` is the item's place
// in the job, for {seq}. Returns the file written, or the decoder's or the system's error text.
Result<fs::path> export_item(const TransferItem& item, const TransferJob& job, uint64_t position = 0,
                             const platform::FileOps& ops = platform::system_file_ops());
// The same for a photo with no record, adjustments or crop.
Result<fs::path> export_item(const fs::path& photo, const TransferJob& job,
                             const platform::FileOps& ops = platform::system_file_ops());

// The encoded file of `photo` (before metadata): the original pixels, or with `edits` its crop
// and adjustments applied first; brought to long_side.
struct ExportEdits {
    AdjustParams adjustments;
    CropRect crop;
};
Result<std::string> encode_export_pixels(const fs::path& photo, uint32_t long_side, int quality,
                                         const std::optional<ExportEdits>& edits);

}  // namespace tessaron
