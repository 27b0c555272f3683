#pragma once
// A file name split at its last dot the way every transfer names things: "IMG_1.CR2" is IMG_1 and
// CR2; ".profile" and ".." are all stem and have no extension; "a." has an empty extension.
#include <optional>
#include <string>
#include <string_view>

namespace tessaron {

struct NameParts {
    std::string stem;
    std::optional<std::string> extension;  // without the dot
};

NameParts split_file_name(std::string_view file_name);

}  // namespace tessaron
