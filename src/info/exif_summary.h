#pragma once
// The small record of shooting facts every photo gets from its EXIF data, and the two loupe lines
// made from it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "exif/exif_reader.h"

namespace tessaron {

// Every field is optional: absent means not found or not valid.
struct ExifSummary {
    std::optional<double> f_number;      // FNumber
    std::optional<double> focal_mm;      // FocalLength, millimetres
    std::optional<int64_t> capture_ms;   // ms since 1970-01-01 00:00:00 on the camera's clock
    std::optional<std::string> date;     // "YYYY-MM-DD hh:mm:ss" when the EXIF text allows it
    std::optional<std::string> camera;   // Make and Model
    std::optional<std::string> lens;     // LensModel
    std::optional<std::string> exposure; // "1/250", "2.0s"
    std::optional<uint32_t> iso;
    std::optional<uint32_t> width;       // PixelXDimension
    std::optional<uint32_t> height;      // PixelYDimension
    // The file's modification time, ms since 1970 (UTC), read only when there is no capture time:
    // the order by date falls back on it.
    std::optional<int64_t> file_ms;

    bool operator==(const ExifSummary&) const = default;
};

// The first mebibyte of a file is all that is ever read for a summary.
inline constexpr uint64_t EXIF_READ_LIMIT = 1048576;

// Reads the file's summary from at most its first mebibyte. Never fails: an unreadable file or
// one without usable EXIF data gives the summary with every field absent.
ExifSummary read_exif_summary(const std::string& path);
// The same, and for a photo without a capture time the file's modification time (file_ms), which
// the order by date falls back on; left absent when the file cannot be looked at.
ExifSummary read_exif_summary_with_file_time(const std::string& path);

// The summary of already parsed EXIF data.
ExifSummary summary_from_exif(const exif::ExifData& data);

// Parses `bytes` (the start of a file) and builds its summary; empty when parsing fails.
ExifSummary summary_from_exif_bytes(std::span<const uint8_t> bytes);

// "camera · lens", either one alone, or empty (also when there is no summary: null).
std::string camera_line(const ExifSummary& summary);
std::string camera_line(const ExifSummary* summary);
// "ISO 200 · f/4.0 · 1/125 · 50 mm" with the absent items left out; empty when none is present.
std::string exposure_line(const ExifSummary& summary);
std::string exposure_line(const ExifSummary* summary);

}  // namespace tessaron
