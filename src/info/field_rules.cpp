/*
 * Turns a single EXIF value, or null, into a summary field, with nullopt for whatever cannot be
 * used. Text is first made valid UTF-8 and then trimmed, an order the trimming helpers rely on
 * since they trust lead bytes for sequence lengths. Ratios are checked for zeros before any
 * division.
 */
#include "info/field_rules.h"

#include <cmath>
#include <cstdio>

#include "common/utf8.h"

namespace tessaron::info {

namespace {

// Zero-width characters such as U+200B are not in this set and so survive trimming.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Length of the UTF-8 sequence led by `lead` (the text is valid, so the lead byte tells).
size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Reads len bytes from i without checking bounds, so callers must make sure they exist. Example:
// C2 A0 gives 2 << 6 | 0x20 = 0xA0, the no-break space.
char32_t decode_at(std::string_view s, size_t i, size_t len) {
    const auto b = [&](size_t k) { return char32_t(static_cast<unsigned char>(s[i + k])); };
    switch (len) {
        case 1: return b(0);
        case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
        case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

}  // namespace

std::string trim_white_space(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t len = sequence_length(static_cast<unsigned char>(text[begin]));
        // The length test must come first, as it keeps decode_at from reading past the end.
        if (begin + len > text.size() || !is_white_space(decode_at(text, begin, len))) break;
        begin += len;
    }
    size_t end = text.size();
    // Walks back over continuation bytes to find each last character: for E3 80 80 it steps to E3,
    // decodes U+3000 and drops all three bytes. Text that is all white space never enters this
    // loop, since begin has already reached the end.
    while (end > begin) {
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const size_t len = end - start;
        if (len != sequence_length(static_cast<unsigned char>(text[start])) ||
            !is_white_space(decode_at(text, start, len)))
            break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

std::optional<std::string> text_rule(const exif::Value* value) {
    if (!value) return std::nullopt;
    if (value->type() != exif::Type::Ascii) return value->display_text();
    const auto strings = value->ascii_strings();
    if (strings.empty()) return std::nullopt;
    std::string text = trim_white_space(utf8_lossy(strings.front()));
    // A field filled with blanks thus counts as missing, which lets camera_text use the maker or
    // the model alone.
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<uint32_t> number_rule(const exif::Value* value) {
    if (!value) return std::nullopt;
    return value->first_unsigned();
}

std::optional<double> rational_rule(const exif::Value* value) {
    if (!value) return std::nullopt;
    const auto r = value->first_rational();
    // A zero numerator is accepted here and gives 0.0, unlike in exposure_text.
    if (!r || r->den == 0) return std::nullopt;
    return double(r->num) / double(r->den);
}

std::optional<std::string> exposure_text(const exif::Value* value) {
    if (!value) return std::nullopt;
    const auto r = value->first_rational();
    // A zero numerator would make the 1.0 / v below a division by zero.
    if (!r || r->num == 0 || r->den == 0) return std::nullopt;
    char buf[64];
    // The denominator is printed as stored, with no rounding through a double.
    if (r->num == 1) {
        std::snprintf(buf, sizeof buf, "1/%lu", static_cast<unsigned long>(r->den));
        return std::string(buf);
    }
    // Examples: 10/4 is 2.5 and gives "2.5s"; 10/2500 is 0.004 and gives "1/250"; 3/5 is 0.6,
    // whose inverse 1.67 rounds to "1/2".
    const double v = double(r->num) / double(r->den);
    if (v >= 1.0) {
        std::snprintf(buf, sizeof buf, "%.1fs", v);
    } else {
        // std::round rounds halves away from zero; 1 ÷ v stays below 2^32 since num ≥ 2.
        std::snprintf(buf, sizeof buf, "1/%.0f", std::round(1.0 / v));
    }
    return std::string(buf);
}

}  // namespace tessaron::info
