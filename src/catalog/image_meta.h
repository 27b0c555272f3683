#pragma once
// What the photographer decides about one photo, as kept in memory and in .tessaron.json.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaron {

// Colour labels, numbered from 1. Any other stored value has no name and exports as no label.
enum class ColorLabel : uint8_t { Red = 1, Yellow = 2, Green = 3, Blue = 4, Purple = 5 };

// "Red", "Yellow", "Green", "Blue", "Purple" for 1 to 5 (the XMP label values); null otherwise.
inline const char* color_label_name(uint8_t value) {
    static const char* const names[] = {"Red", "Yellow", "Green", "Blue", "Purple"};
    return value >= 1 && value <= 5 ? names[value - 1] : nullptr;
}

struct IptcData {
    std::string creator;
    std::string copyright;
    std::string headline;
    std::string caption;
    std::vector<std::string> keywords;
    std::string city;
    std::string country;

    // True when all seven fields are empty (no keyword at all).
    bool all_empty() const {
        return creator.empty() && copyright.empty() && headline.empty() && caption.empty() &&
               keywords.empty() && city.empty() && country.empty();
    }
    bool operator==(const IptcData&) const = default;
};

struct ImageMeta {
    uint8_t stars = 0;
    std::optional<uint8_t> color;
    bool reject = false;
    bool tagged = false;
    std::optional<IptcData> iptc;
    std::optional<std::string> ai_description;
    std::optional<uint8_t> ai_rating_artistic;
    std::optional<uint8_t> ai_rating_technical;
    std::optional<uint8_t> ai_rating_overall;
    std::optional<std::string> ai_rating_comment;

    // A record with nothing worth writing to the folder sidecar: no stars, no label, no marks,
    // no IPTC text, no AI description and no AI overall rating.
    bool is_empty() const {
        return stars == 0 && !color && !reject && !tagged && (!iptc || iptc->all_empty()) &&
               !ai_description && !ai_rating_overall;
    }
    bool operator==(const ImageMeta&) const = default;
};

}  // namespace tessaron
