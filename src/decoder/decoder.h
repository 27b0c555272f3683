#pragma once
// Turning one photo file into an upright 8-bit image at the size the caller needs: thumbnails
// (through the disk cache), loupe previews and full-size pictures. JPEG files are decoded whole;
// camera RAW files are never demosaiced: the JPEG preview the camera embedded is decoded instead.
// Every function is reentrant and keeps no state in memory; failures are error texts.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/image.h"
#include "common/result.h"
#include "decoder/decoded_image.h"
#include "decoder/embedded_jpegs.h"
#include "decoder/jpeg_codec.h"
#include "decoder/orientation.h"
#include "decoder/path_text.h"
#include "decoder/thumbnail_cache.h"

namespace tessaron::decoder {

inline constexpr uint32_t THUMB_MAX_SIDE = 384;
inline constexpr uint32_t PREVIEW_MAX_SIDE = 2400;
// How much of a RAW file is read to look for its EXIF (IFD1) thumbnail.
inline constexpr uint64_t EXIF_THUMB_WINDOW = uint64_t{1} << 20;
// How much of a RAW file is scanned for embedded JPEG streams before reading the rest.
inline constexpr uint64_t SCAN_WINDOW = uint64_t{8} << 20;
inline constexpr uint64_t MIN_EXIF_THUMB_BYTES = 1024;
// An embedded preview this large on its long side is enough for a thumbnail.
inline constexpr uint32_t THUMB_SOURCE_MIN_SIDE = 768;

inline constexpr const char* NO_EMBEDDED_PREVIEW = "no embedded JPEG preview found";

// Reads and decodes one photo, upright, at full resolution. `want_largest` false picks a small,
// fast source for thumbnails (a RAW file's EXIF thumbnail or its smallest preview of at least 768
// pixels); true picks a RAW file's largest embedded preview.
Result<DecodedImage> decode_photo(const std::filesystem::path& path, bool want_largest);

// decode_photo followed by fitting within max_side × max_side (0: no fitting), with the exact size
// of fit_within() on the full-resolution upright size. The decoder shrinks in the DCT domain as far
// as that size allows and resamples the rest of the way row by row, so the full-size picture is
// never built when it is not needed.
Result<DecodedImage> decode_photo_fitted(const std::filesystem::path& path, bool want_largest, uint32_t max_side);

// decode_photo(path, true), with the rows of a JPEG file that needs no turning upright handed to
// `sink` as the decoder produces them (see RowSink): then the result holds no picture. Otherwise
// (a RAW file, a turned or grey picture, the sink declining) the upright picture, as decode_photo.
Result<std::optional<DecodedImage>> decode_photo_rows(const std::filesystem::path& path, RowSink& sink);

// The loupe preview: the largest source, long side at most 2400, RGBA.
Result<RgbaImage> load_preview(const std::filesystem::path& path);

// The grid thumbnail, long side at most 384, RGBA: from the disk cache when it is current, else
// decoded and written to the cache.
Result<RgbaImage> load_thumbnail(const std::filesystem::path& path);

}  // namespace tessaron::decoder
