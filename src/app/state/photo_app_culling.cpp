// PhotoApp: the culling actions on the current photo. Each creates the photo's record when it has
// none, keeps the collection counters in step, marks the photo for the sidecar writer and updates
// the visible list at once, so a photo that stops passing the filters leaves the grid.
#include "app/photo_app.h"

namespace tessaron {

void PhotoApp::after_culling_edit(const std::string& path, const ImageMeta& before) {
    const ImageMeta& after = edits_.metas[path];
    counts_.remove(&before);
    counts_.add(&after);
    mark_changed(path, Changed::record, &before);
    refresh_after_edit(path, before);
}

void PhotoApp::mark_changed(const std::string& path, Changed what, const ImageMeta* before) {
    ++edits_.generation;
    note_for_writer(path, what, before);
}

void PhotoApp::note_for_writer(const std::string& path, Changed what, const ImageMeta* before) {
    edits_.unsubmitted.insert(path);
    if (!folder_.sidecars_loading) return;
    auto& edited = edits_.while_loading[path];
    switch (what) {
        case Changed::record: edited.record.note(before ? *before : ImageMeta{}, edits_.metas[path]); break;
        case Changed::adjust: edited.adjust = true; break;
        case Changed::crop: edited.crop = true; break;
    }
}

void PhotoApp::set_record(const std::string& path, ImageMeta record) {
    ImageMeta& m = edits_.metas[path];
    const ImageMeta before = m;
    m = std::move(record);
    after_culling_edit(path, before);
}

void PhotoApp::set_crop(const std::string& path, std::optional<CropRect> crop) {
    if (crop && !crop->is_full_frame())
        edits_.crops[path] = *crop;
    else
        edits_.crops.erase(path);
    mark_changed(path, Changed::crop);
}

void PhotoApp::set_stars(uint8_t n) {
    const auto p = current_photo();
    if (!p || n > 5) return;
    ImageMeta& m = edits_.metas[*p];
    const ImageMeta before = m;
    m.stars = n;
    after_culling_edit(*p, before);
}

void PhotoApp::toggle_label(uint8_t n) {
    const auto p = current_photo();
    if (!p || n > 5) return;
    ImageMeta& m = edits_.metas[*p];
    const ImageMeta before = m;
    if (m.color && label_number(*m.color) == n)
        m.color.reset();
    else
        m.color = label_from_number(n);
    after_culling_edit(*p, before);
}

void PhotoApp::toggle_reject() {
    const auto p = current_photo();
    if (!p) return;
    ImageMeta& m = edits_.metas[*p];
    const ImageMeta before = m;
    m.reject = !m.reject;
    after_culling_edit(*p, before);
}

void PhotoApp::toggle_tag() {
    const auto p = current_photo();
    if (!p) return;
    ImageMeta& m = edits_.metas[*p];
    const ImageMeta before = m;
    m.tagged = !m.tagged;
    after_culling_edit(*p, before);
}

}  // namespace tessaron
