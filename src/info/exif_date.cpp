/*
 * Rewrites EXIF date text with dashes and converts date text to milliseconds counted from
 * 1970-01-01. Both work by fixed character positions and ignore what the separators are, so the
 * conversion takes the colon form and the dashed form alike. The fraction of a second is worked
 * out separately and passed in by the caller. No time zone is applied.
 */
#include "info/exif_date.h"

#include "common/utf8.h"

namespace tessaron::info {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A signed decimal field of `width` characters: all digits, or a sign and width − 1 digits.
std::optional<int64_t> signed_field(std::string_view s) {
    if (s.empty()) return std::nullopt;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
        // A lone sign has no digits and would otherwise read as 0.
        if (s.size() == 1) return std::nullopt;
    }
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i])) return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return negative ? -v : v;
}

}  // namespace

NormalisedDate normalise_exif_date(std::string_view trimmed) {
    if (trimmed.size() < 19) return {std::string(trimmed), true};
    std::string out(trimmed.substr(0, 10));
    for (char& c : out)
        if (c == ':') c = '-';
    out += ' ';
    out += trimmed.substr(11, 8);
    // The text is cut before bytes 10, 11 and 19. A continuation byte at one of these means the
    // cut split a UTF-8 character, so the result needs repair.
    const bool clean = !is_continuation(trimmed[10]) && !is_continuation(trimmed[11]) &&
                       (trimmed.size() == 19 || !is_continuation(trimmed[19]));
    if (!clean) return {utf8_lossy(out), false};
    return {out, true};
}

int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // Years counted from March, so that a leap day is the last day of its counting year.
    y -= m <= 2 ? 1 : 0;
    // Division truncates towards zero, so negative years are shifted first to round down: year -1
    // gives era -1 and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;                                   // [0, 399]
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;  // from 1 March
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;           // [0, 146096]
    // 719468 is the day count of 1970-01-01 on this scale: era 4 and doe 135080 give 584388 +
    // 135080, hence 0.
    return era * 146097 + doe - 719468;
}

int64_t subsec_milliseconds(const std::optional<std::string>& subsec) {
    if (!subsec) return 0;
    std::string digits;
    for (char c : *subsec) {
        if (is_digit(c)) digits += c;
        // Further digits are dropped, not rounded, and short text is padded on the right: "5"
        // gives 500 and "123456" gives 123.
        if (digits.size() == 3) break;
    }
    if (digits.empty()) return 0;
    while (digits.size() < 3) digits += '0';
    return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

std::optional<int64_t> capture_ms_from_date(std::string_view date, int64_t milliseconds) {
    if (date.size() < 19) return std::nullopt;
    const auto year = signed_field(date.substr(0, 4));
    const auto month = signed_field(date.substr(5, 2));
    const auto day = signed_field(date.substr(8, 2));
    const auto hour = signed_field(date.substr(11, 2));
    const auto minute = signed_field(date.substr(14, 2));
    const auto second = signed_field(date.substr(17, 2));
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    const int64_t days = days_from_civil(*year, *month, *day);
    // 1970-01-02 00:00:01 with 5 milliseconds gives 86,401,005; dates before 1970 come out
    // negative.
    return days * 86'400'000 + *hour * 3'600'000 + *minute * 60'000 + *second * 1'000 + milliseconds;
}

}  // namespace tessaron::info
