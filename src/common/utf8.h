#pragma once
#include <string>
#include <string_view>

namespace tessaron {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Decodes the bytes as UTF-8, replacing each invalid sequence by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// ASCII-only lower-casing; other bytes are kept as they are.
std::string ascii_lower(std::string_view text);

// Lower-cases ASCII letters and the Latin-1 Supplement / Latin Extended-A capitals that French and
// its neighbours use (É, À, Ç, Ö, Œ…), leaving everything else as it is. Input must be valid UTF-8.
std::string utf8_lower(std::string_view text);

}  // namespace tessaron
