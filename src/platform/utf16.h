#pragma once
// UTF-8 text <-> UTF-16 text, for the Windows calls that take and return wide strings. Kept free
// of Windows headers so that the conversions are tested on every platform.
#include <optional>
#include <string>
#include <string_view>

namespace tessaron::platform {

// None when `text` is not well-formed UTF-8.
std::optional<std::u16string> utf8_to_utf16(std::string_view text);

// None when `text` holds an unpaired surrogate.
std::optional<std::string> utf16_to_utf8(std::u16string_view text);

}  // namespace tessaron::platform
