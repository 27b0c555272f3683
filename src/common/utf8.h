#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaron {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Decodes the bytes as UTF-8, replacing each invalid sequence by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 bytes of one Unicode scalar value (the caller checks that it is one).
void append_utf8(std::string& out, uint32_t cp);

// ASCII-only lower-casing; other bytes are kept as they are.
std::string ascii_lower(std::string_view text);

// Lower-cases every letter that has a lower case, in every script (Latin, Greek, Cyrillic,
// Armenian, Georgian, Deseret…), one character at a time with the C library's Unicode mapping
// (C.UTF-8), for comparing texts without regard to case. The mapping is the same in every
// language: "I" becomes "i" and "İ" becomes "i", also in Turkish; "ı", "ß" and "ς" have no other
// lower case and stay as they are.
// The result need not have the text's length in bytes: "Ⱥ" (2 bytes) becomes "ⱥ" (3 bytes), the
// Kelvin sign "K" (3 bytes) becomes "k" (1 byte). Bytes that are not well-formed UTF-8 are copied
// unchanged, so the result is valid exactly when the text was. Safe to call from any thread.
std::string utf8_lower(std::string_view text);

}  // namespace tessaron
