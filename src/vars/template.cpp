/*
 * Expands a template in one pass from left to right, copying literal text and handing each name in
 * braces to resolve. An unknown name and a missing value both come back as none, and the variable
 * is then written out as typed. Date variables are cut from the EXIF date by byte position, the
 * others formatted from the context. Inserted values are cleaned but not scanned again, so braces
 * inside a camera name stay plain text.
 */
#include "vars/template.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "common/utf8.h"
#include "vars/file_name.h"
#include "vars/name_parts.h"

namespace tessaron {

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes [first, last] (0-based, inclusive) of the date text, when the text is long enough and the
// cut falls on character boundaries (a camera may write anything in its date field).
std::optional<std::string> cut(const std::string& text, size_t first, size_t last) {
    // last is inclusive, so a ten-byte date still allows the day at 8 to 9, while the time,
    // starting at 11, is missing.
    if (text.size() <= last) return std::nullopt;
    if (is_continuation(static_cast<unsigned char>(text[first]))) return std::nullopt;
    // A continuation byte just after the cut means its last character would be split in two.
    if (last + 1 < text.size() && is_continuation(static_cast<unsigned char>(text[last + 1]))) return std::nullopt;
    return text.substr(first, last - first + 1);
}

// Several cuts run together; none when any one is missing.
std::optional<std::string> cuts(const std::string& text, std::initializer_list<std::pair<size_t, size_t>> ranges) {
    std::string out;
    for (const auto& [first, last] : ranges) {
        auto piece = cut(text, first, last);
        if (!piece) return std::nullopt;
        out += *piece;
    }
    return out;
}

std::string decimal(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string f_number_text(double f) {
    if (!std::isfinite(f)) return decimal(f, 1);
    const double whole = std::round(f);
    // Values within 0.05 of a whole number lose their decimal: 7.96 gives "8", 2.8 stays "2.8".
    return std::fabs(f - whole) <= 0.05 ? decimal(whole, 0) : decimal(f, 1);
}

// The width of "seq:N": a decimal number with an optional leading "+", at most SEQ_MAX_WIDTH.
std::optional<uint32_t> seq_width(std::string_view width_text) {
    if (!width_text.empty() && width_text.front() == '+') width_text.remove_prefix(1);
    if (width_text.empty()) return std::nullopt;
    uint64_t width = 0;
    for (char c : width_text) {
        if (c < '0' || c > '9') return std::nullopt;
        width = width * 10 + static_cast<uint64_t>(c - '0');
        // Testing after each digit keeps width at 655359 or less before the function gives up, so
        // no length of input can overflow it.
        if (width > SEQ_MAX_WIDTH) return std::nullopt;
    }
    return static_cast<uint32_t>(width);
}

std::optional<std::string> date_variable(const TemplateContext& ctx, std::string_view name) {
    if (!ctx.summary || !ctx.summary->date) return std::nullopt;
    const std::string& d = *ctx.summary->date;
    // The ranges skip the separators: "2024:05:17 14:30:09" gives "20240517" here and "143009" for
    // the time.
    if (name == "date") return cuts(d, {{0, 3}, {5, 6}, {8, 9}});
    if (name == "time") return cuts(d, {{11, 12}, {14, 15}, {17, 18}});
    if (name == "year") return cut(d, 0, 3);
    if (name == "month") return cut(d, 5, 6);
    if (name == "day") return cut(d, 8, 9);
    return std::nullopt;
}

// Takes a pointer to a member of the summary, so one function serves every optional field; format
// runs only when both the summary and that field are present.
template <class T, class F>
std::optional<std::string> field(const TemplateContext& ctx, std::optional<T> ExifSummary::*member, F format) {
    if (!ctx.summary || !((*ctx.summary).*member)) return std::nullopt;
    return format(*((*ctx.summary).*member));
}

std::optional<std::string> resolve(std::string_view name, const TemplateContext& ctx) {
    if (name == "seq") return std::to_string(ctx.seq);
    // A bare "seq:" fails the length test, matches nothing below and stays unresolved.
    if (name.size() > 4 && name.substr(0, 4) == "seq:") {
        const auto width = seq_width(name.substr(4));
        if (!width) return std::nullopt;
        std::string digits = std::to_string(ctx.seq);
        // Padding never shortens: with seq 12, "seq:4" gives "0012", and with seq 1234, "seq:2"
        // gives "1234".
        if (digits.size() < *width) digits.insert(0, *width - digits.size(), '0');
        return digits;
    }
    if (name == "filename" || name == "ext") {
        const std::string file_name = ctx.path.filename().string();
        if (!is_valid_utf8(file_name)) return std::nullopt;
        NameParts parts = split_file_name(file_name);
        if (name == "filename") return parts.stem;
        // No extension and an empty one differ: ".profile" leaves {ext} as typed, while "a."
        // replaces it with nothing.
        if (!parts.extension) return std::nullopt;
        return ascii_lower(*parts.extension);
    }
    if (name == "date" || name == "time" || name == "year" || name == "month" || name == "day")
        return date_variable(ctx, name);
    const auto text = [](const std::string& s) { return s; };
    const auto number = [](uint32_t n) { return std::to_string(n); };
    if (name == "iso") return field(ctx, &ExifSummary::iso, number);
    if (name == "fnum") return field(ctx, &ExifSummary::f_number, f_number_text);
    if (name == "shutter") return field(ctx, &ExifSummary::exposure, text);
    if (name == "focal") return field(ctx, &ExifSummary::focal_mm, [](double f) { return decimal(f, 0); });
    if (name == "camera") return field(ctx, &ExifSummary::camera, text);
    if (name == "lens") return field(ctx, &ExifSummary::lens, text);
    if (name == "stars") return std::to_string(ctx.stars);
    if (name == "width") return field(ctx, &ExifSummary::width, number);
    if (name == "height") return field(ctx, &ExifSummary::height, number);
    return std::nullopt;
}

}  // namespace

uint32_t sequence_number(uint32_t start, uint64_t position) {
    constexpr uint64_t max = std::numeric_limits<uint32_t>::max();
    const uint64_t sum = uint64_t{start} + position;
    // position is tested as well because the 64-bit sum can wrap: start 1 with the largest
    // position gives 0, which would otherwise pass as a small number.
    return static_cast<uint32_t>(sum < max && position < max ? sum : max);
}

std::string expand_template(std::string_view templ, const TemplateContext& context) {
    std::string out;
    out.reserve(templ.size() + 16);
    for (;;) {
        const size_t open = templ.find('{');
        if (open == std::string_view::npos) {
            out += templ;
            return out;
        }
        out += templ.substr(0, open);
        // The name runs to the first closing brace, even across another opening one: "{a{seq}"
        // looks up "a{seq", finds nothing and is written back unchanged.
        const size_t close = templ.find('}', open + 1);
        if (close == std::string_view::npos) {
            out += templ.substr(open);
            return out;
        }
        const std::string_view name = templ.substr(open + 1, close - open - 1);
        if (auto value = resolve(name, context)) {
            // Only the value is cleaned, not the template's own text: an exposure of "1/250"
            // becomes "1-250", while a slash typed in the template passes through.
            out += replace_forbidden_characters(*value);
        } else {
            out += '{';
            out += name;
            out += '}';
        }
        templ.remove_prefix(close + 1);
    }
}

}  // namespace tessaron
