/*
 * Turns a photo's path and adjustment values into texture names, and compares two sets of values
 * by their bytes.
 */
#include "develop/render_names.h"

#include <cstdio>
#include <cstring>

namespace tessaron {

std::string adjust_values_text(const AdjustParams& values) {
    std::string text;
    for (float v : values.values()) {
        char buffer[32];
        // Nine significant digits read back to the same float.
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
        if (!text.empty()) text += ',';
        text += buffer;
    }
    return text;
}

std::string quick_render_name(const std::string& path, const AdjustParams& values) {
    return "manual::lo::" + path + "::" + adjust_values_text(values);
}

std::string full_render_name(const std::string& path, const AdjustParams& values) {
    return "manual::hi::" + path + "::" + adjust_values_text(values);
}


// The byte comparison tells 0 from -0, just as the text does with "0" and "-0", so a match here
// means equal names for the same path.
bool same_render_values(const AdjustParams& made_with, const AdjustParams& current) {
    const auto a = made_with.values();
    const auto b = current.values();
    return std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

}  // namespace tessaron
