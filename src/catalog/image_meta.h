#pragma once
// What the photographer decides about one photo, as kept in memory and in .tessaron.json.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaron {

// Colour labels, numbered from 1 as .tessaron.json stores them. A stored number outside 1..5 (a
// label 0 set with Shift+0, or a value another version wrote) is kept as it is: it has no name,
// exports as no label and shows as a plain dark dot.
enum class ColorLabel : uint8_t { Red = 1, Yellow = 2, Green = 3, Blue = 4, Purple = 5 };

inline constexpr uint8_t label_number(ColorLabel label) { return static_cast<uint8_t>(label); }
inline constexpr ColorLabel label_from_number(uint8_t n) { return static_cast<ColorLabel>(n); }
inline constexpr bool is_named_label(ColorLabel label) {
    return label_number(label) >= 1 && label_number(label) <= 5;
}

// "Red", "Yellow", "Green", "Blue", "Purple" (the XMP label values); null for unnamed numbers.
inline const char* color_label_name(ColorLabel label) {
    static const char* const names[] = {"Red", "Yellow", "Green", "Blue", "Purple"};
    return is_named_label(label) ? names[label_number(label) - 1] : nullptr;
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
    std::optional<ColorLabel> color;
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
