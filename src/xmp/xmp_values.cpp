/*
 * Converts between the property texts of a sidecar and the catalog's typed values, in both
 * directions. xmp_properties_for makes texts from a photo's records; interpret_xmp makes values
 * from texts and clamps the numbers it reads. The two sides must stay matched: stated_adjustments
 * reverses the kelvin formula of format_kelvin, and a develop value's index means the same field
 * in the text array, the property names and AdjustParams. Entities are neither written nor decoded
 * here, so the texts are plain, unescaped ones.
 */
#include "xmp/xmp_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "xmp/xmp_text.h"

namespace tessaron {

namespace {

// The order matters: interpret_xmp passes position plus one to label_from_number, so "Red" is
// label 1 and "Purple" label 5.
constexpr std::array<std::string_view, 5> LABEL_NAMES = {"Red", "Yellow", "Green", "Blue", "Purple"};

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// parse_float32 refuses blanks, so they are removed here first; a missing text and an unparsable
// one both come back as none.
std::optional<float> parse_trimmed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return parse_float32(trim_white_space(*text));
}

std::string trimmed(const std::optional<std::string>& text) {
    return text ? std::string(trim_white_space(*text)) : std::string();
}

// Trimmed items, empty ones left out: what a list reads as.
std::vector<std::string> list_items(const std::vector<std::string>& items) {
    std::vector<std::string> out;
    for (const std::string& item : items) {
        const std::string_view t = trim_white_space(item);
        if (!t.empty()) out.emplace_back(t);
    }
    return out;
}

std::string first_item(const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        const std::string_view t = trim_white_space(item);
        if (!t.empty()) return std::string(t);
    }
    return {};
}

std::string fixed(float value, int decimals) {
    // The largest float has 39 digits before the point, so 128 bytes leave ample room for a sign
    // and the six decimals of a crop. to_chars ignores the locale, so the decimal separator is a
    // point on every system.
    char buf[128];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

}  // namespace

std::optional<float> parse_float32(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars takes "-" but not "+"; a second sign after the "+" is refused below.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    }
    float value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The whole text must be used up: "12px" stops at the p and "0x10" at the x, and both are
    // refused. A number too large for a float fails through ec.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    // from_chars also accepts "inf" and "nan" as words, so they have to be turned away separately.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::string format_signed(float value, int decimals) {
    std::string text = fixed(value, decimals);
    // Zero gets a plus too: 0.5 with two decimals gives "+0.50", and 0 with none gives "+0".
    if (!text.empty() && text.front() != '-') text.insert(text.begin(), '+');
    return text;
}

std::string format_kelvin(float temperature) {
    // A slider value of 10 gives 5700 and 1.03 gives 5520 (5520.6 truncated), while -200 gives
    // 1500, raised to 2000. Both limits apply before the cast, because converting NaN or a
    // negative number to an unsigned integer is undefined.
    float kelvin = 5500.0f + 20.0f * temperature;
    if (!(kelvin >= 2000.0f)) kelvin = 2000.0f;  // also NaN
    if (kelvin > 50000.0f) kelvin = 50000.0f;
    return std::to_string(static_cast<uint32_t>(kelvin));
}

std::string format_crop(float value) { return fixed(value, 6); }

std::string format_adjustment(size_t index, float value) {
    // An empty result stands for a property that is left out, which reads back as 0.
    if (value == 0.0f) return {};
    if (index == 0) return format_signed(value, 2);
    if (index == TEMPERATURE_INDEX) return format_kelvin(value);
    return format_signed(value, 0);
}

bool crop_counts(const std::optional<CropRect>& crop) { return crop && !crop->is_full_frame(); }

AdjustParams stated_adjustments(const XmpRawProperties& raw) {
    std::array<float, 13> adjust{};
    for (size_t i = 0; i < adjust.size(); ++i) adjust[i] = parse_trimmed(raw.adjust[i]).value_or(0.0f);
    float& temperature = adjust[TEMPERATURE_INDEX];
    // Small numbers are taken as slider values already, larger ones as kelvin: "15" stays 15,
    // while "5700" becomes 10. format_kelvin writes at least 2000, so its output is always
    // converted back.
    if (std::fabs(temperature) > 200.0f) temperature = (temperature - 5500.0f) / 20.0f;
    return AdjustParams{adjust[0], adjust[1], adjust[2], adjust[3],  adjust[4],  adjust[5], adjust[6],
                        adjust[7], adjust[8], adjust[9], adjust[10], adjust[11], adjust[12]};
}

bool adjustments_beyond_ranges(const XmpRawProperties& raw) {
    const AdjustParams stated = stated_adjustments(raw);
    // Temperature is compared after its conversion to the slider scale, so a kelvin text is not
    // reported merely for being a large number.
    return clamped_to_ranges(stated) != stated;
}

XmpValues interpret_xmp(const XmpRawProperties& raw) {
    XmpValues v;
    v.adjust = clamped_to_ranges(stated_adjustments(raw));

    if (const auto rating = parse_trimmed(raw.rating)) {
        // Clamping comes before the cast because converting an out-of-range float to int8_t is
        // undefined. "4.9" gives 4, "-1.7" gives -1 and "300" gives 127.
        const float t = std::trunc(*rating);
        v.rating = static_cast<int8_t>(std::clamp(t, -128.0f, 127.0f));
    }
    const std::string label = trimmed(raw.label);
    for (size_t i = 0; i < LABEL_NAMES.size(); ++i)
        if (label == LABEL_NAMES[i]) v.color = label_from_number(static_cast<uint8_t>(i + 1));
    v.tagged = equals_ascii_case_insensitive(trimmed(raw.tagged), "true");

    v.iptc.creator = first_item(raw.creator);
    v.iptc.copyright = first_item(raw.rights);
    v.iptc.caption = first_item(raw.description);
    v.iptc.keywords = list_items(raw.subject);
    v.iptc.headline = trimmed(raw.headline);
    v.iptc.city = trimmed(raw.city);
    v.iptc.country = trimmed(raw.country);

    std::array<float, 4> c{};
    bool all = true;
    // One missing or unparsable edge discards the whole crop; no default is put in its place.
    for (size_t i = 0; i < c.size(); ++i) {
        const auto value = parse_trimmed(raw.crop[i]);
        if (!value) {
            all = false;
            break;
        }
        c[i] = std::clamp(*value, 0.0f, 1.0f);
    }
    if (all) {
        const CropRect rect{c[0], c[1], c[2], c[3]};
        // The test runs on clamped edges: left 1.2 and right 1.5 both become 1 and are refused as
        // empty, and a rectangle reaching past all four sides becomes the full frame, which counts
        // as no crop.
        if (rect.left < rect.right && rect.top < rect.bottom && !rect.is_full_frame()) v.crop = rect;
    }
    return v;
}

std::string xml_text(std::string_view text) { return xml_allowed_text(text); }

XmpRawProperties xmp_properties_for(const ImageMeta& meta, const AdjustParams& adjust,
                                    const std::optional<CropRect>& crop) {
    XmpRawProperties p;
    const auto values = adjust.values();
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != 0.0f) p.adjust[i] = format_adjustment(i, values[i]);
    // A reject takes the place of the stars, so a rejected photo with five stars is written as
    // "-1" and its stars are not in the texts. This is the one property set for every photo: no
    // stars gives "0".
    p.rating = meta.reject ? std::string("-1") : std::to_string(meta.stars);
    if (meta.color)
        if (const char* name = color_label_name(*meta.color)) p.label = name;
    if (meta.tagged) p.tagged = "True";
    if (meta.iptc) {
        const IptcData& iptc = *meta.iptc;
        // Empty fields stay unset so that the document leaves them out. The texts are cleaned of
        // what XML cannot carry but not escaped.
        if (!iptc.headline.empty()) p.headline = xml_text(iptc.headline);
        if (!iptc.city.empty()) p.city = xml_text(iptc.city);
        if (!iptc.country.empty()) p.country = xml_text(iptc.country);
        if (!iptc.creator.empty()) p.creator = {xml_text(iptc.creator)};
        if (!iptc.copyright.empty()) p.rights = {xml_text(iptc.copyright)};
        if (!iptc.caption.empty()) p.description = {xml_text(iptc.caption)};
        for (const std::string& k : iptc.keywords) p.subject.push_back(xml_text(k));
    }
    if (crop_counts(crop)) {
        p.crop = {format_crop(crop->left), format_crop(crop->top), format_crop(crop->right),
                  format_crop(crop->bottom)};
    }
    return p;
}

}  // namespace tessaron
