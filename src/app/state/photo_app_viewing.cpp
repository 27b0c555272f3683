// PhotoApp: keeping one frame of a burst.
#include <algorithm>

#include "app/photo_app.h"
#include "app/ui/texts.h"

namespace tessaron {

void PhotoApp::keep_current_photo() {
    const std::optional<std::string> kept = current_photo();
    if (!kept || !nav_.open_burst) return;
    const std::vector<std::string> burst = *nav_.open_burst;
    // Keeping a photo that is not one of the burst's frames would reject every frame and keep
    // none: nothing is decided then.
    if (std::find(burst.begin(), burst.end(), *kept) == burst.end()) return;
    bool changed = false;
    const OneStep step(*this, txt::STEP_KEEP);
    for (const std::string& path : burst) {
        if (path == *kept) continue;
        if (const auto it = edits_.metas.find(path); it != edits_.metas.end() && it->second.reject) continue;
        edit_record(path, [](ImageMeta& m) { m.reject = true; });
        changed = true;
    }
    // One pass over the list for the whole burst; the current photo stays current.
    if (changed) refresh_visible();
    // The burst is decided: on to the next one.
    move_to_next_burst(burst);
}

}  // namespace tessaron
