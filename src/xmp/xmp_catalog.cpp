#include "xmp/xmp_catalog.h"

namespace tessaron {

std::string xmp_sidecar_path(std::string_view photo_path) {
#ifdef _WIN32
    const size_t slash = photo_path.find_last_of("/\\");
#else
    const size_t slash = photo_path.rfind('/');
#endif
    const size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = photo_path.rfind('.');
    // A name whose only dot is its first character (".jpg") has no extension.
    if (dot == std::string_view::npos || dot <= name_start) return std::string(photo_path) + ".xmp";
    std::string out(photo_path.substr(0, dot + 1));
    out += "xmp";
    return out;
}

}  // namespace tessaron
