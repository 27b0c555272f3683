#pragma once
// The thumbnail disk cache: one JPEG per photo under <cache folder>/tessaron/v3/<2 hex>/, named by
// a SipHash of the photo's path. A cache file records (in a JPEG comment) the size, modification
// and change times and identity of the photo it was made from, and is current only while the
// photo still has exactly those: a photo replaced by another with an older modification time is
// noticed too.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/image.h"
#include "platform/regular_file.h"
#include "decoder/decoded_image.h"

namespace tessaron::decoder {

inline constexpr int CACHE_JPEG_QUALITY = 85;

// The text the cache hashes: the path as UTF-8 (invalid sequences replaced by U+FFFD) with every
// backslash turned into a forward slash. No case folding, no canonicalisation.
std::string thumbnail_cache_key(const std::filesystem::path& photo);

// SipHash-1-3 with zero keys over the key's bytes followed by the byte 0xFF.
uint64_t thumbnail_cache_hash(std::string_view key);

// <cache folder>/<first two hex digits>/<16 hex digits>_<file name>.jpg, the file name cut (at a
// character boundary) so that the whole name fits in 255 bytes; none when the platform has no
// cache folder.
std::optional<std::filesystem::path> thumbnail_cache_path(const std::filesystem::path& photo);

// The cached thumbnail when its file is current and decodes; none otherwise, silently.
std::optional<RgbaImage> read_cached_thumbnail(const std::filesystem::path& photo);

// Stores an upright thumbnail as JPEG (8-bit RGB, quality 85), made from the photo as `source`
// describes it (taken before decoding, so a photo changed meanwhile is decoded again next time).
// The file is written under a temporary name and renamed into place, so a concurrent reader sees
// the old file, the new one or none, never a half-written one. Failures are ignored: the next
// load decodes again.
void write_cached_thumbnail(const std::filesystem::path& photo, const DecodedImage& thumbnail,
                            const FileStamp& source);

// A sharpness score of the photo (see develop/sharpness.h) is kept in the same file, in a second
// comment after the one naming the photo's version, so it is current exactly as long as the
// thumbnail is. Files written before scores existed have no such comment and still read.
// The score kept with the photo's current cache file; none when there is no current file or it
// holds no score.
std::optional<float> read_cached_sharpness(const std::filesystem::path& photo);

// Adds the score to the photo's cache file (replacing an older score), only when that file was
// made from the photo as `source` describes it: a score never outlives the picture it was
// measured on. False when it was not stored (no current cache file, a write failure).
bool write_cached_sharpness(const std::filesystem::path& photo, float score, const FileStamp& source);

}  // namespace tessaron::decoder
