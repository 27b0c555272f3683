#pragma once
// How one EXIF value becomes a text, a number or a ratio for the summary. A value of a type the
// rule does not accept gives nothing, without affecting any other field.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "exif/exif_reader.h"

namespace tessaron::info {

// Removes Unicode white space at both ends of valid UTF-8 text.
std::string trim_white_space(std::string_view text);

// ASCII with a string: its first string, decoded as UTF-8 (invalid sequences become U+FFFD) and
// trimmed; an empty result or no string at all is absent. Any other type: the reader's display
// text, untrimmed and present even when empty. No value: absent.
std::optional<std::string> text_rule(const exif::Value* value);

// First element of a BYTE, SHORT or LONG value.
std::optional<uint32_t> number_rule(const exif::Value* value);

// First element of an unsigned RATIONAL value as numerator ÷ denominator; absent for a zero
// denominator.
std::optional<double> rational_rule(const exif::Value* value);

// "1/250", "2.0s" from an unsigned RATIONAL; absent for a zero numerator or denominator.
std::optional<std::string> exposure_text(const exif::Value* value);

}  // namespace tessaron::info
