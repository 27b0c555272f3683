// The culling actions: stars, colour label, reject and tag on the current photo. Each one creates
// the photo's record when it has none, marks both sidecars for the next save pass and refreshes
// the visible list at once, so a photo that stops passing the filters leaves the grid.
#include "app/photo_app.h"

namespace tessaron {

ImageMeta& PhotoApp::meta_for_edit(const std::string& path) { return metas[path]; }

void PhotoApp::after_culling_edit() {
    meta_dirty = true;
    xmp_pending = true;
    // A photo that no longer passes the filters leaves the grid at once.
    refresh_visible();
}

void PhotoApp::set_stars(uint8_t n) {
    const auto p = current_photo();
    if (!p || n > 5) return;
    meta_for_edit(*p).stars = n;
    after_culling_edit();
}

void PhotoApp::toggle_label(uint8_t n) {
    const auto p = current_photo();
    if (!p || n > 5) return;
    ImageMeta& m = meta_for_edit(*p);
    if (m.color && label_number(*m.color) == n)
        m.color.reset();
    else
        m.color = label_from_number(n);
    after_culling_edit();
}

void PhotoApp::toggle_reject() {
    const auto p = current_photo();
    if (!p) return;
    ImageMeta& m = meta_for_edit(*p);
    m.reject = !m.reject;
    after_culling_edit();
}

void PhotoApp::toggle_tag() {
    const auto p = current_photo();
    if (!p) return;
    ImageMeta& m = meta_for_edit(*p);
    m.tagged = !m.tagged;
    after_culling_edit();
}

}  // namespace tessaron
