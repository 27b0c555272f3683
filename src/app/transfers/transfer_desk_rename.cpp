// TransferDesk: the batch rename, its plan as the window shows it, and its thread.
//
// The writer must not write a sidecar under an old name while the files change names: every
// decision is put on disk first (on the rename's thread, never the frame loop's), and nothing new
// is handed over until the rename is done (PhotoApp's hand-over holds back while status().renaming).
#include <algorithm>
#include <utility>

#include "app/photo_app.h"
#include "app/transfers/transfer_desk.h"
#include "platform/platform.h"
#include "store/sidecar_saver.h"

namespace tessaron {

std::vector<RenameTarget> TransferDesk::rename_targets() const {
    std::vector<RenameTarget> targets;
    const ExifMap& summaries = app_.exif().summaries;
    const MetaMap& metas = app_.edits().metas;
    for (const auto& p : app_.target_photos(settings_.rename_target)) {
        RenameTarget t;
        t.path = p;
        if (auto s = summaries.find(p); s != summaries.end()) t.summary = s->second;
        if (auto m = metas.find(p); m != metas.end()) t.stars = m->second.stars;
        targets.push_back(std::move(t));
    }
    return targets;
}

const RenamePlan& TransferDesk::rename_plan() {
    const FolderState& folder = app_.folder();
    RenamePlanInputs now{settings_.rename_target,
                         settings_.rename_template,
                         settings_.rename_start,
                         app_.edits().generation,
                         app_.exif().summaries.size(),
                         app_.nav().visible.size(),
                         folder.photos.size(),
                         folder.path,
                         app_.current_photo(),
                         {}};
    const auto clock = app_.services().now();
    if (rename_plan_shown_ && rename_plan_inputs_) {
        now.made = rename_plan_inputs_->made;
        if (now == *rename_plan_inputs_ && clock - now.made < RENAME_PLAN_REFRESH) return *rename_plan_shown_;
    }
    const auto targets = rename_targets();
    rename_unread_ = static_cast<size_t>(
        std::count_if(targets.begin(), targets.end(), [](const RenameTarget& t) { return !t.summary; }));
    now.made = clock;
    rename_plan_inputs_ = std::move(now);
    rename_plan_shown_ = &rename_planner_.plan(targets, settings_.rename_template, settings_.rename_start);
    return *rename_plan_shown_;
}

size_t TransferDesk::rename_unread_summaries() {
    rename_plan();
    return rename_unread_;
}

void TransferDesk::run_batch_rename() {
    const FolderState& folder = app_.folder();
    if (status_.running || status_.renaming || folder.sidecars_loading) return;
    auto targets = rename_targets();
    if (targets.empty()) return;
    app_.hand_over_changes();
    status_.renaming = true;
    auto [tx, rx] = make_channel<RenameResult>();
    rename_result_ = std::move(rx);
    // The rename's journal stays until the writer has put the records under the new names.
    const bool saves = folder.path && !folder.in_memory;
    rename_thread_ = std::thread([saver = &writer_, wake = app_.services().wake, targets = std::move(targets),
                                  name_template = settings_.rename_template, start = settings_.rename_start,
                                  tx = std::move(tx), saves] {
        saver->flush_and_wait();
        tx.send(run_rename(targets, name_template, start, platform::system_file_ops(), /*leave_journal=*/saves));
        if (wake) wake();
    });
}

bool TransferDesk::run_rename_back(const std::vector<std::pair<std::string, std::string>>& moves) {
    const FolderState& folder = app_.folder();
    if (status_.running || status_.renaming || folder.sidecars_loading || moves.empty()) return false;
    app_.hand_over_changes();
    status_.renaming = true;
    renaming_back_ = true;
    auto [tx, rx] = make_channel<RenameResult>();
    rename_result_ = std::move(rx);
    std::vector<std::pair<fs::path, fs::path>> pairs(moves.begin(), moves.end());
    const bool saves = folder.path && !folder.in_memory;
    rename_thread_ = std::thread([saver = &writer_, wake = app_.services().wake, pairs = std::move(pairs),
                                  tx = std::move(tx), saves] {
        saver->flush_and_wait();
        tx.send(tessaron::run_rename_back(pairs, platform::system_file_ops(), /*leave_journal=*/saves));
        if (wake) wake();
    });
    return true;
}

void TransferDesk::drain_batch_rename(bool wait) {
    if (!status_.renaming) return;
    std::optional<RenameResult> result;
    if (wait) {
        rename_thread_.join();
        if (auto r = rename_result_.try_recv(); r.status == RecvStatus::Value) result = std::move(*r.value);
    } else {
        auto r = rename_result_.try_recv();
        if (r.status == RecvStatus::Empty) return;
        if (r.status == RecvStatus::Value) result = std::move(*r.value);
        rename_thread_.join();
    }
    // Cleared before the hand-over, which holds changes back while a rename runs.
    status_.renaming = false;
    const bool back = std::exchange(renaming_back_, false);
    settle_frames_ = 2;
    rename_plan_inputs_.reset();  // the files have new names
    if (!result) {
        if (back) app_.take_renames(RenameResult{}, back);
        return;
    }
    status_.rename_errors = result->errors;
    app_.take_renames(*result, back);
}

}  // namespace tessaron
