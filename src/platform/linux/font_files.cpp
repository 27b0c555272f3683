// Fonts through fontconfig, which knows every family the desktop has installed.
#include "platform/font_files.h"

#include <fontconfig/fontconfig.h>

namespace tessaron::platform {

std::string find_font_file(const std::string& family) {
    std::string file;
    // A configuration of its own, loaded on each call, so it has to be destroyed again on the way
    // out.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* found_family = nullptr;
        FcChar8* path = nullptr;
        // FcFontMatch settles for the nearest font when the family is not installed, so the match
        // counts only if its first family name equals the request exactly, letter case included.
        // The path belongs to the match and is copied before that is destroyed.
        if (FcPatternGetString(match, FC_FAMILY, 0, &found_family) == FcResultMatch &&
            FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
            family == reinterpret_cast<const char*>(found_family))
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

}  // namespace tessaron::platform
