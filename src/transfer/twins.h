#pragma once
// Photos that share one XMP sidecar (IMG_1.CR2 and IMG_1.JPG both use IMG_1.xmp), as found on disk
// in the folders of a job and kept up to date as the job moves them. A sidecar still used by a
// photo that stays is copied, never moved: the photo that stays keeps its develop and crop.
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace tessaron {

namespace fs = std::filesystem;

fs::path sidecar_of(const fs::path& photo);

class TwinIndex {
public:
    // Lists each folder once (one level, supported photos only).
    explicit TwinIndex(const std::set<fs::path>& folders);

    // The photos now using the sidecar of `photo`, `photo` itself left out.
    std::vector<fs::path> others_sharing(const fs::path& photo) const;
    // Nobody uses this sidecar any more.
    bool unused(const fs::path& sidecar) const;

    void left(const fs::path& photo);     // moved away or to a temporary name
    void arrived(const fs::path& photo);  // now at this path

private:
    std::map<fs::path, std::set<fs::path>> by_sidecar_;
};

}  // namespace tessaron
