#pragma once
// Making a text usable as one file name (never a path): the characters Windows and Linux refuse or
// that separate folders become "-", control characters too, and edge blanks and dots go, so that
// ".." or " / " can never lead out of the folder the name is meant for; leading dashes go too.
#include <string>
#include <string_view>

namespace tessaron {

// Step one of the clean-up alone: every forbidden character replaced by "-", nothing trimmed.
// Expanded variable values go through this, so a camera named "../../x" stays inside the name.
std::string replace_forbidden_characters(std::string_view text);

// The full clean-up: replacement, then white space trimmed, leading dots and dashes (with the
// blanks between them) and trailing dots removed, and white space trimmed again: the name never
// starts with "." or "-". The result may be empty; the caller decides what an empty name means.
std::string sanitize_file_name(std::string_view text);

}  // namespace tessaron
