#pragma once
// The values a sidecar carries, between the document text and the catalog: how each one is
// written (number formats) and how each one is read back (parsing, clamping, the label names).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/image_meta.h"
#include "develop/adjust_params.h"

namespace tessaron {

// The Camera Raw property of each AdjustParams field, in field order (crs prefix left out).
inline constexpr std::array<std::string_view, 13> ADJUST_PROPERTY_NAMES = {
    "Exposure2012", "Highlights2012", "Shadows2012", "Whites2012", "Blacks2012",
    "Contrast2012", "Temperature",    "Tint",        "Vibrance",   "Saturation",
    "Texture2012",  "Clarity2012",    "Dehaze",
};
inline constexpr size_t TEMPERATURE_INDEX = 6;

// The four crop properties, in rectangle order (crs prefix left out).
inline constexpr std::array<std::string_view, 4> CROP_PROPERTY_NAMES = {"CropLeft", "CropTop", "CropRight",
                                                                       "CropBottom"};

// The texts of the properties this program owns, as found in one document (or as it would write
// them). A missing property is none; list properties hold their items in document order.
struct XmpRawProperties {
    std::array<std::optional<std::string>, 13> adjust;
    std::optional<std::string> rating;
    std::optional<std::string> label;
    std::optional<std::string> tagged;
    std::optional<std::string> headline;
    std::optional<std::string> city;
    std::optional<std::string> country;
    std::array<std::optional<std::string>, 4> crop;
    std::vector<std::string> creator;
    std::vector<std::string> rights;
    std::vector<std::string> description;
    std::vector<std::string> subject;
};

// What a document says once read: the import's view of it.
struct XmpValues {
    AdjustParams adjust;             // missing or unparsable values are 0; temperature on the slider scale
    std::optional<int8_t> rating;    // none when missing or unparsable
    std::optional<ColorLabel> color;    // only for "Red", "Yellow", "Green", "Blue", "Purple", exactly
    bool tagged = false;             // "true" in any letter case
    IptcData iptc;                   // first item of creator, rights and description; every keyword
    std::optional<CropRect> crop;    // only a crop that is not the full frame

    bool operator==(const XmpValues&) const = default;
};

// Reads the raw texts the way the import does: trimmed, numbers parsed as 32-bit floats,
// temperature taken as kelvin above 200 in absolute value, every develop value clamped to its
// slider's range (clamped_to_ranges), the rating truncated and saturated to 8 bits, the crop
// clamped to 0..1 and kept only when it is a proper, non-full-frame rectangle. Infinities and NaN
// count as unparsable (0).
XmpValues interpret_xmp(const XmpRawProperties& raw);

// The develop values as the document states them, before clamping: temperature on the slider
// scale, unparsable texts, infinities and NaN as 0.
AdjustParams stated_adjustments(const XmpRawProperties& raw);

// True when a develop value of the document lies beyond its slider's range, so that
// interpret_xmp reads it as the nearest end.
bool adjustments_beyond_ranges(const XmpRawProperties& raw);

// The text without the characters XML cannot carry (see xml_allowed_text).
std::string xml_text(std::string_view text);

// The texts this program writes for one photo: the document's values, none where the document
// leaves a property out; texts without the control characters XML cannot carry. `crop` is the
// photo's rectangle, if any (the full frame counts as none).
XmpRawProperties xmp_properties_for(const ImageMeta& meta, const AdjustParams& adjust,
                                    const std::optional<CropRect>& crop);

// True when the rectangle exists and is not the full frame (within 0.001 of the edges).
bool crop_counts(const std::optional<CropRect>& crop);

// Number texts of the document. Signed: "+" or "-" always, rounded to `decimals`. Kelvin:
// 5500 + 20 x value in 32-bit floats, clamped to 2000..50000, truncated. Crop: six decimals.
std::string format_signed(float value, int decimals);
std::string format_kelvin(float temperature);
std::string format_crop(float value);

// The text of one adjustment (index in field order) as the document writes it; empty for 0.
std::string format_adjustment(size_t index, float value);

// A finite 32-bit float from the whole text (an optional leading "+" or "-"; no blanks, no hex).
std::optional<float> parse_float32(std::string_view text);

}  // namespace tessaron
