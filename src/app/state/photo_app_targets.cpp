// PhotoApp: the photos a batch operation works on (the inspector's IPTC form, the transfer
// windows), and the counts the row that chooses them shows.
#include "app/photo_app.h"

namespace tessaron {

namespace {

bool is_tagged(const MetaMap& metas, const std::string& photo) {
    auto it = metas.find(photo);
    return it != metas.end() && it->second.tagged;
}

}  // namespace

std::vector<std::string> PhotoApp::target_photos(TargetScope scope) const {
    switch (scope) {
        case TargetScope::Current:
            if (auto p = current_photo()) return {*p};
            return {};
        case TargetScope::Displayed:
            return nav_.visible;
        case TargetScope::Tagged: {
            std::vector<std::string> out;
            for (const ImageEntry& e : folder_.photos)
                if (is_tagged(edits_.metas, e)) out.push_back(e);
            return out;
        }
    }
    return {};
}

TargetCounts PhotoApp::target_counts() const {
    TargetCounts counts;
    counts.displayed = nav_.visible.size();
    for (const ImageEntry& e : folder_.photos)
        if (is_tagged(edits_.metas, e)) ++counts.tagged;
    return counts;
}

}  // namespace tessaron
