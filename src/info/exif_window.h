#pragma once
// Reading the start of a photo file for its EXIF data, no more of it than the structure needs.
#include <optional>
#include <string>
#include <vector>

#include "exif/exif_reader.h"

namespace tessaron::info {

struct ExifWindow {
    std::vector<uint8_t> bytes;            // the first bytes of the file that were read
    std::optional<exif::ExifData> data;    // the parse of exactly those bytes
};

// Reads the first 64 KiB of the file and grows the read, up to 1 MiB, only while the parser
// reports that it looked past what was read. The parse equals the parse of the file's whole
// first MiB. None when the file cannot be opened or read.
std::optional<ExifWindow> read_exif_window(const std::string& path);

}  // namespace tessaron::info
