// PhotoApp: the one way a photo's record, develop values or crop change. Every decision (a culling
// key, keeping one frame of a burst, the IPTC form, an analysis, a batch edit) edits the record
// through edit_record, and every change is marked through mark_changed, which bumps the edit
// generation and queues the photo for the sidecar writer.
#include "app/photo_app.h"
#include "app/ui/texts.h"

namespace tessaron {

ImageMeta PhotoApp::edit_record(const std::string& path, const std::function<void(ImageMeta&)>& change) {
    ImageMeta& m = edits_.metas[path];
    ImageMeta before = m;
    change(m);
    counts_.remove(&before);
    counts_.add(&m);
    mark_changed(path, Changed::record, &before);
    history_.note_record(path, before, m);
    return before;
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
    history_.name_next(std::string(txt::STEP_RECORD));
    const ImageMeta before = edit_record(path, [&record](ImageMeta& m) { m = std::move(record); });
    refresh_after_edit(path, before);
}

void PhotoApp::set_crop(const std::string& path, std::optional<CropRect> crop) {
    std::optional<CropRect> before;
    if (const auto it = edits_.crops.find(path); it != edits_.crops.end()) before = it->second;
    if (crop && !crop->is_full_frame())
        edits_.crops[path] = *crop;
    else
        edits_.crops.erase(path);
    mark_changed(path, Changed::crop);
    std::optional<CropRect> after;
    if (const auto it = edits_.crops.find(path); it != edits_.crops.end()) after = it->second;
    history_.name_next(std::string(txt::STEP_CROP));
    history_.note_crop(path, before, after);
}

}  // namespace tessaron
