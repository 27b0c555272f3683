// PhotoApp: undo and redo. What a step puts back goes through the same paths as any decision
// (edit_record, set_adjustments, set_crop), so the counters, the visible list and the sidecar
// writer follow; the history notes nothing while it applies a step.
#include <filesystem>

#include "app/develop/settings_clipboard.h"
#include "app/photo_app.h"
#include "app/ui/texts.h"

namespace tessaron {

class PhotoApp::HistoryRestore final : public HistoryTarget {
public:
    explicit HistoryRestore(PhotoApp& app) : app_(app) {}
    void restore_record(const std::string& path, const std::function<void(ImageMeta&)>& set) override {
        ImageMeta before = app_.edit_record(path, set);
        if (records_changed++ == 0) {
            first_path = path;
            first_before = std::move(before);
        }
    }
    void restore_adjust(const std::string& path, const AdjustParams& values) override {
        app_.set_adjustments(path, values);
    }
    void restore_crop(const std::string& path, const std::optional<CropRect>& crop) override {
        app_.set_crop(path, crop);
        // The crop tool open on this photo shows the crop put back, so that its commit keeps it.
        CropTool& tool = app_.loupe.crop;
        if (tool.open && tool.photo == path) tool.edit = crop.value_or(CropRect{});
    }
    bool restore_names(const std::vector<std::pair<std::string, std::string>>& moves) override {
        return app_.transfers_->run_rename_back(moves);
    }

    // The visible list after the step: one record changed is the culling keys' case (the list
    // changes by at most that photo); more are rebuilt once; develop values and crops filter nothing.
    void refresh_list() {
        if (records_changed == 1)
            app_.refresh_after_edit(first_path, first_before);
        else if (records_changed > 1)
            app_.refresh_visible();
    }

private:
    PhotoApp& app_;
    size_t records_changed = 0;
    std::string first_path;
    ImageMeta first_before;
};

void PhotoApp::undo() { apply_history_step(/*redo_step=*/false); }
void PhotoApp::redo() { apply_history_step(/*redo_step=*/true); }

void PhotoApp::apply_history_step(bool redo_step) {
    // A slider still held would go on editing the values put back: its drag is over first.
    hand_over_held_edits();
    // A rename step's files are still being renamed: the keys wait for it.
    if (history_.busy()) return;
    HistoryRestore target(*this);
    const std::optional<StepSummary> step = redo_step ? history_.redo(target) : history_.undo(target);
    history_note_.at = services_.now();
    if (!step) {
        history_note_.text = std::string(redo_step ? txt::NOTHING_TO_REDO : txt::NOTHING_TO_UNDO);
        return;
    }
    std::string text = std::string(redo_step ? txt::REDONE : txt::UNDONE) + step->what + std::string(txt::STEP_ON);
    if (step->photos == 1)
        text += std::filesystem::path(step->first_photo).filename().string();
    else
        text += std::to_string(step->photos) + std::string(txt::STEP_PHOTOS);
    history_note_.text = std::move(text);
    // A rename's files are renamed on the rename's thread: its result moves the photos.
    if (step->waiting) return;
    target.refresh_list();
    if (!step->first_photo.empty()) reveal_photo(step->first_photo);
    view.reveal_selection = true;
}

std::string PhotoApp::history_note() const {
    if (history_note_.text.empty() || services_.now() - history_note_.at > SETTINGS_NOTE_SHOWN) return {};
    return history_note_.text;
}

}  // namespace tessaron
