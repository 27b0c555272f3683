#pragma once
// The develop settings' clipboard, inside the program: Ctrl+Shift+C (or "Copier les réglages")
// copies the current photo's adjustments, and its crop when "Inclure le recadrage" is ticked;
// Ctrl+Shift+V (or "Coller les réglages") pastes them onto the current photo, and the inspector's
// paste button onto the photos of the target row. It outlives the folder: settings copied from
// one folder paste into the next.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/state/target_scope.h"
#include "develop/adjust_params.h"

namespace tessaron {

class PhotoApp;

// What a copy took from its photo.
struct CopiedSettings {
    AdjustParams adjustments;
    // Whether the crop was taken; `crop` is then the photo's crop, none when it had none (a
    // paste then removes the crop of the photos it lands on).
    bool with_crop = false;
    std::optional<CropRect> crop;
};

// The clipboard and its choices; the inspector writes `include_crop` and `scope` directly, the
// rest changes through copy_settings and paste_settings.
struct SettingsClipboard {
    std::optional<CopiedSettings> copied;
    bool include_crop = false;                   // "Inclure le recadrage", read when copying
    TargetScope scope = TargetScope::Tagged;     // the photos the inspector's batch paste works on
    // What the last copy or paste did, for the status bar, and when it was said.
    std::string note;
    std::chrono::steady_clock::time_point noted_at{};
};

// How long the status bar shows a copy's or a paste's note.
inline constexpr std::chrono::seconds SETTINGS_NOTE_SHOWN{5};

// Copies the current photo's adjustments (and its crop, when chosen); nothing without a current
// photo. Returns whether something was copied.
bool copy_settings(PhotoApp& app);
// Pastes the copied settings onto these photos, each one decision through set_adjustments and
// set_crop (a photo that already has them is left alone). With nothing copied, nothing changes
// and the note says so. Returns the number of photos pasted onto.
size_t paste_settings(PhotoApp& app, const std::vector<std::string>& paths);
// The note of the last copy or paste while it is fresh; empty otherwise.
std::string settings_note(const PhotoApp& app);

}  // namespace tessaron
