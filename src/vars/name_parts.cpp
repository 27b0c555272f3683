/*
 * Splits a name at its last dot, so "a.tar.gz" gives "a.tar" and "gz".
 */
#include "vars/name_parts.h"

namespace tessaron {

NameParts split_file_name(std::string_view name) {
    // Without this test the last dot, at index 1, would give the stem "." and an empty extension.
    if (name == "..") return {std::string(name), std::nullopt};
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {std::string(name), std::nullopt};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

}  // namespace tessaron
