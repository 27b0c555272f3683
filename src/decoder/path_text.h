#pragma once
// Path pieces as text: the last component of a path, its extension, and the path as UTF-8. On
// POSIX a path is bytes and may not be valid UTF-8; on Windows it is UTF-16 and may hold unpaired
// surrogates.
#include <filesystem>
#include <optional>
#include <string>

namespace tessaron::decoder {

// The whole path as UTF-8, each invalid sequence replaced by U+FFFD.
std::string path_text_lossy(const std::filesystem::path& path);

// The last normal component (a trailing separator or "." is passed over; none when the path ends
// in "..", is a root or is empty), when it is valid text.
std::optional<std::string> last_component_text(const std::filesystem::path& path);

// The extension of the last component: the text after its last ".", none when the name has no
// "." or its only "." is the first character, or when the extension is not valid text. ASCII
// letters are lower-cased.
std::optional<std::string> lowercase_extension(const std::filesystem::path& path);

}  // namespace tessaron::decoder
