#include "app/develop/settings_clipboard.h"

#include <algorithm>

#include "app/photo_app.h"
#include "app/ui/texts.h"

namespace tessaron {

namespace {

void say(PhotoApp& app, std::string note) {
    SettingsClipboard& c = app.inspector.settings;
    c.note = std::move(note);
    c.noted_at = app.services().now();
}

// The crop a photo shows: its stored crop, none when it has none or only the full frame.
std::optional<CropRect> crop_of(const PhotoApp& app, const std::string& path) {
    const auto it = app.edits().crops.find(path);
    if (it == app.edits().crops.end() || it->second.is_full_frame()) return std::nullopt;
    return it->second;
}

}  // namespace

bool copy_settings(PhotoApp& app) {
    const std::optional<std::string> photo = app.current_photo();
    if (!photo) return false;
    SettingsClipboard& c = app.inspector.settings;
    CopiedSettings copied;
    copied.adjustments = app.adjustments_of(*photo);
    copied.with_crop = c.include_crop;
    if (copied.with_crop) copied.crop = crop_of(app, *photo);
    c.copied = copied;
    say(app, std::string(copied.with_crop ? txt::SETTINGS_COPIED_WITH_CROP : txt::SETTINGS_COPIED));
    return true;
}

size_t paste_settings(PhotoApp& app, const std::vector<std::string>& paths) {
    if (!app.inspector.settings.copied) {
        say(app, std::string(txt::SETTINGS_NOTHING_COPIED));
        return 0;
    }
    // A copy: the crop tool's edit below may be this very photo's crop.
    const CopiedSettings copied = *app.inspector.settings.copied;
    const PhotoApp::OneStep step(app, txt::STEP_PASTE);
    for (const std::string& path : paths) {
        // Only what changes is a decision: a photo that already carries the settings gets no
        // sidecar written for nothing.
        if (!(app.adjustments_of(path) == copied.adjustments)) app.set_adjustments(path, copied.adjustments);
        if (copied.with_crop && crop_of(app, path) != copied.crop) app.set_crop(path, copied.crop);
    }
    // The crop tool open on one of these photos shows the pasted crop, so that its commit keeps it.
    CropTool& tool = app.loupe.crop;
    if (copied.with_crop && tool.open && std::find(paths.begin(), paths.end(), tool.photo) != paths.end())
        tool.edit = copied.crop.value_or(CropRect{});
    say(app, std::string(txt::SETTINGS_PASTED) + std::to_string(paths.size()) +
                 std::string(paths.size() == 1 ? txt::SETTINGS_PASTED_ONE : txt::SETTINGS_PASTED_MANY));
    return paths.size();
}

std::string settings_note(const PhotoApp& app) {
    const SettingsClipboard& c = app.inspector.settings;
    if (c.note.empty() || app.services().now() - c.noted_at >= SETTINGS_NOTE_SHOWN) return {};
    return c.note;
}

}  // namespace tessaron
