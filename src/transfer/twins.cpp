/*
 * Groups the photos of a job's folders by sidecar path, so the job can tell who else needs a
 * sidecar. The constructor reads the disk once; after that the index follows only what the caller
 * reports through left and arrived.
 */
#include "transfer/twins.h"

#include "catalog/photo_list.h"
#include "xmp/xmp_catalog.h"

namespace tessaron {

fs::path sidecar_of(const fs::path& photo) { return fs::path(xmp_sidecar_path(photo.string())); }

TwinIndex::TwinIndex(const std::set<fs::path>& folders) {
    for (const auto& folder : folders) {
        std::error_code ec;
        // The error_code overloads do not throw for a folder that cannot be listed: the loop ends
        // and the next folder is tried.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (is_supported_photo(it->path().string())) arrived(it->path());
    }
}

std::vector<fs::path> TwinIndex::others_sharing(const fs::path& photo) const {
    std::vector<fs::path> others;
    auto it = by_sidecar_.find(sidecar_of(photo));
    if (it == by_sidecar_.end()) return others;
    for (const auto& p : it->second)
        if (p != photo) others.push_back(p);
    return others;
}

bool TwinIndex::unused(const fs::path& sidecar) const {
    auto it = by_sidecar_.find(sidecar);
    // left() empties a set without removing its key, so an empty set counts as unused just like a
    // missing one.
    return it == by_sidecar_.end() || it->second.empty();
}

void TwinIndex::left(const fs::path& photo) {
    auto it = by_sidecar_.find(sidecar_of(photo));
    if (it != by_sidecar_.end()) it->second.erase(photo);
}

void TwinIndex::arrived(const fs::path& photo) { by_sidecar_[sidecar_of(photo)].insert(photo); }

}  // namespace tessaron
