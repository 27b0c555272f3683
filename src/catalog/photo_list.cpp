#include "catalog/photo_list.h"

#include <algorithm>

#include "common/utf8.h"
#include "platform/platform.h"

namespace tessaron {

const std::vector<std::string_view>& supported_extensions() {
    static const std::vector<std::string_view> exts = {
        "jpg", "jpeg", "cr2", "cr3", "nef", "nrw", "arw", "sr2", "srf",
        "raf", "dng",  "orf", "rw2", "pef", "srw", "3fr", "erf", "iiq",
    };
    return exts;
}

bool is_supported_photo(std::string_view path) {
    const std::string_view name = file_name_of(path);
    if (!is_valid_utf8(name)) return false;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string ext = ascii_lower(name.substr(dot + 1));
    const auto& exts = supported_extensions();
    return std::find(exts.begin(), exts.end(), ext) != exts.end();
}

bool path_less(std::string_view a, std::string_view b) {
    // Compare component by component; a shorter path whose components are a prefix sorts first.
    size_t i = 0, j = 0;
    while (true) {
        while (i < a.size() && a[i] == '/') ++i;
        while (j < b.size() && b[j] == '/') ++j;
        if (i >= a.size() || j >= b.size()) return i >= a.size() && j < b.size();
        const size_t ie = std::min(a.find('/', i), a.size());
        const size_t je = std::min(b.find('/', j), b.size());
        const std::string_view ca = a.substr(i, ie - i), cb = b.substr(j, je - j);
        if (ca != cb) return ca < cb;  // std::string_view compares bytes as unsigned char
        i = ie;
        j = je;
    }
}

std::vector<ImageEntry> list_folder_photos(const std::filesystem::path& folder) {
    std::vector<ImageEntry> photos;
    // Only regular files, or links to them, reach a decoder or the EXIF reader: a FIFO named
    // like a photo would block the thread that opens it, a device would be read for ever.
    const auto entries = platform::list_folder(folder, platform::Links::follow);
    if (!entries) return photos;
    std::string base = folder.string();
    if (base.empty() || base.back() != '/') base.push_back('/');
    for (const platform::FolderEntry& e : *entries) {
        if (e.kind != platform::EntryKind::regular || !is_supported_photo(e.name)) continue;
        photos.push_back(base + e.name);
    }
    std::sort(photos.begin(), photos.end(), [](const std::string& a, const std::string& b) { return path_less(a, b); });
    return photos;
}

}  // namespace tessaron
