#pragma once
// Templates such as "{date}_{seq:4}": literal text mixed with variables in braces, expanded from one
// photo's file name, EXIF summary, sequence number and star rating. Expansion never fails: a
// variable that has no value is written back as typed, braces included, so the preview shows the
// user which one is missing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "info/exif_summary.h"

namespace tessaron {

struct TemplateContext {
    std::filesystem::path path;          // the photo; only its file name is used
    std::optional<ExifSummary> summary;  // absent while the EXIF reader has not got to it
    uint32_t seq = 0;                    // computed by the caller (start + position, saturating)
    uint8_t stars = 0;                   // 0 where the caller has no rating
};

// Widest padding {seq:N} accepts; a wider one stays unresolved (the rename preview expands the
// template every frame while the user types, so "{seq:99999999}" must cost nothing).
inline constexpr uint32_t SEQ_MAX_WIDTH = 65535;

std::string expand_template(std::string_view templ, const TemplateContext& context);

// seq = start + position, saturating at the largest 32-bit value.
uint32_t sequence_number(uint32_t start, uint64_t position);

}  // namespace tessaron
