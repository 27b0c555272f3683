#pragma once
// Which parts of a photo's record the user changed while the folder's sidecars were still being
// read. When the records arrive, those parts are laid over what was read, and nothing else: a
// star given during the load keeps the label the sidecar had, and the sidecar's stars never undo
// the star given.
#include "catalog/image_meta.h"

namespace tessaron {

struct EditedFields {
    bool stars = false;
    bool color = false;
    bool reject = false;
    bool tagged = false;
    bool iptc = false;
    bool ai = false;  // description and ratings, which the analyses write together

    // Adds the fields in which `after` differs from `before`.
    void note(const ImageMeta& before, const ImageMeta& after);
    // Copies the noted fields of `mine` over `read`.
    void apply(const ImageMeta& mine, ImageMeta& read) const;
    bool any() const { return stars || color || reject || tagged || iptc || ai; }
};

}  // namespace tessaron
