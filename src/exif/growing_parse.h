#pragma once
// Parsing the EXIF data at the start of a file without reading more of it than the structure
// needs. The data of nearly every photo lies in its first few kilobytes, so the read starts small
// and grows only while the parser reports that it looked past what was read. The answer equals
// the parse of the file's first `limit` bytes: a parse that looked no further than its buffer
// does not change when the buffer grows.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "exif/exif_reader.h"

namespace tessaron::exif {

// Makes the caller's buffer hold the file's first `end` bytes (fewer when the file is shorter)
// and returns all of it; none on a read error.
using ReadUntil = std::function<std::optional<std::span<const uint8_t>>(uint64_t end)>;

struct GrowingParse {
    bool read_failed = false;
    std::optional<ExifData> data;
};

// Reads `first` bytes, then grows the read (at least doubling, so that a chain pointing a little
// further each time costs few rounds) up to `limit` while the parser wants more.
GrowingParse parse_exif_growing(const ReadUntil& read_until, uint64_t first, uint64_t limit);

}  // namespace tessaron::exif
