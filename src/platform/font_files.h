#pragma once
// Where the installed fonts are: the interface draws with families it finds by name.
#include <string>

namespace tessaron::platform {

// The file of the installed font family `family` (e.g. "DejaVu Sans"); empty when that family is
// not installed (the system would otherwise hand back some other family).
std::string find_font_file(const std::string& family);

}  // namespace tessaron::platform
