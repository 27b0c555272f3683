// PhotoApp: the develop decisions. New adjustment values are stored here and the held slider
// edits are marked for the sidecar writer here; the renders they lead to are DevelopRenders'.
#include "app/develop/develop_renders.h"
#include "app/photo_app.h"
#include "app/ui/texts.h"

namespace tessaron {

AdjustParams PhotoApp::adjustments_of(const std::string& path) const {
    auto it = edits_.adjustments.find(path);
    return it == edits_.adjustments.end() ? AdjustParams{} : it->second;
}

void PhotoApp::set_adjustments(const std::string& path, const AdjustParams& values) {
    // Counted once, as the decision is made; the hand-over to the writer (once the slider is let
    // go) marks the photo without counting it again.
    ++edits_.generation;
    // A drag is one step however many frames it lasts: the panel says a slider is held before it
    // hands over the frame's values.
    history_.name_next(std::string(txt::STEP_ADJUST));
    history_.note_adjust(path, adjustments_of(path), values, develop_->state().slider_active);
    develop_->note_edit(path, values.is_zero(), services_.now());
    if (values.is_zero())
        edits_.adjustments.erase(path);
    else
        edits_.adjustments[path] = values;
}

void PhotoApp::hand_over_held_edits() {
    for (const std::string& path : develop_->take_held_edits()) note_for_writer(path, Changed::adjust);
}

}  // namespace tessaron
