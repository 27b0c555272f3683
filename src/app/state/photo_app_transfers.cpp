// PhotoApp: what the transfers hand back to the catalog. TransferDesk (app/transfers/) runs the
// jobs and the batch rename; what they change on disk behind the sidecar writer's back (photos
// leaving the folder, sidecars moved or renamed, journals to delete) comes back here, and is
// handed to the writer with the new photo list, so it never writes a stale file.
#include <algorithm>

#include "app/photo_app.h"
#include "app/ui/texts.h"
#include "app/state/rekey.h"
#include "catalog/collection_counts.h"
#include "transfer/transfer_journal.h"

namespace tessaron {

void PhotoApp::hand_over_changes() {
    hand_over_held_edits();
    submit_changes();
}

// A job's report: the photos a move took out of the open folder leave the catalog, the counters,
// the visible list and the writer; the sidecars the job changed are read again by the writer; the
// open folder's move journals go once those records are written. What is not of the open folder
// is left alone.
void PhotoApp::take_moved_photos(const std::vector<std::string>& moved, const std::vector<std::string>& sidecars,
                                 const std::vector<std::string>& journals) {
    forget_moved_photos(moved, sidecars);
    // The move's journals go once the writer has dropped the moved photos' records; those of a
    // folder no longer open stay for the next opening of that folder to finish.
    if (journals.empty() || !folder_.path || folder_.in_memory) return;
    SidecarChanges c;
    const fs::path open_journal = (fs::path(*folder_.path) / MOVE_JOURNAL_NAME).lexically_normal();
    for (const auto& j : journals)
        if (fs::path(j).lexically_normal() == open_journal) c.journals_done.push_back(j);
    if (!c.journals_done.empty()) saver_->submit(std::move(c));
}

void PhotoApp::forget_moved_photos(const std::vector<std::string>& moved, const std::vector<std::string>& all_sidecars) {
    // Only what belongs to the open folder: another folder may have been opened since the job
    // started, and the writer holds that one now.
    const std::unordered_set<std::string> listed(folder_.photos.begin(), folder_.photos.end());
    std::unordered_set<std::string> gone;
    for (const auto& p : moved)
        if (listed.count(p)) gone.insert(p);
    std::vector<std::string> sidecars;
    for (const auto& p : all_sidecars)
        if (listed.count(p)) sidecars.push_back(p);
    if (gone.empty() && sidecars.empty()) return;
    if (!gone.empty()) {
        for (const std::string& p : gone) history_.forget(p);
        std::erase_if(folder_.photos, [&](const std::string& p) { return gone.count(p) > 0; });
        for (const auto& p : gone) {
            edits_.metas.erase(p);
            edits_.adjustments.erase(p);
            edits_.crops.erase(p);
            edits_.unsubmitted.erase(p);
            edits_.while_loading.erase(p);
            exif_.summaries.erase(p);
            images_->forget_photo(p);
        }
        counts_ = count_collections(folder_.photos, edits_.metas, bursts_.groups);
    }
    if (folder_.in_memory || !folder_.path) {
        if (!gone.empty()) refresh_visible();
        return;
    }
    // Whatever the frame decided goes first; then the writer forgets the photos that left (their
    // records leave .tessaron.json) and looks again at every sidecar the job touched.
    submit_changes();
    SidecarChanges c;
    for (const auto& p : gone) {
        c.metas.emplace_back(p, std::nullopt);
        c.adjusts.emplace_back(p, std::nullopt);
        c.crops.emplace_back(p, std::nullopt);
    }
    if (!gone.empty()) c.photos = folder_.photos;
    c.xmp_changed_elsewhere = sidecars;
    saver_->submit(std::move(c));
    if (!gone.empty()) refresh_visible();
}

// A batch rename's result: records, caches and the photo list follow each photo to where it
// really is (the current photo stays selected under its new name), then the changes held back
// during the rename go to the writer.
void PhotoApp::take_renames(const RenameResult& result, bool back) {
    if (result.started) follow_renames(result);
    if (back) {
        // An undo or redo of a rename: the history moves once the files did.
        history_.finish_renames(result.started);
        if (!result.refused.empty()) {
            history_note_.text = std::string(txt::RENAME_BACK_REFUSED) + result.refused[0];
            history_note_.at = services_.now();
        }
    } else if (result.started) {
        std::vector<std::pair<std::string, std::string>> moved;
        for (const auto& [from, to] : result.moved) moved.emplace_back(from.string(), to.string());
        history_.note_renames(std::string(txt::STEP_RENAME), moved);
    }
    // What was edited meanwhile now goes to the writer, under the new names.
    submit_changes();
}

void PhotoApp::follow_renames(const RenameResult& result) {
    const std::optional<std::string> kept = current_photo();
    std::unordered_map<std::string, std::string> renamed;
    const auto move_entries = [this](const std::string& from, const std::string& to) {
        rekey(edits_.metas, from, to);
        rekey(edits_.adjustments, from, to);
        rekey(edits_.crops, from, to);
        rekey(exif_.summaries, from, to);
        images_->follow_rename(from, to);
        rekey_set(edits_.unsubmitted, from, to);
    };
    // A batch may swap or rotate names (a → b while b → a): each photo's entries first go to a
    // name no path can have, then to their new name, so that none lands on another's before that
    // one has moved out.
    const auto parked = [](size_t i) { return "\n(renaming " + std::to_string(i) + ")"; };
    for (size_t i = 0; i < result.moved.size(); ++i) {
        const std::string from = result.moved[i].first.string(), to = result.moved[i].second.string();
        renamed[from] = to;
        move_entries(from, parked(i));
    }
    for (size_t i = 0; i < result.moved.size(); ++i) move_entries(parked(i), result.moved[i].second.string());
    for (auto& p : folder_.photos)
        if (auto it = renamed.find(p); it != renamed.end()) p = it->second;
    // The loupe's photo, its carried view and an open crop edit go with their photo's new name,
    // so that the edit is neither lost nor stored under a name no photo has.
    for (std::string* name : {&loupe.crop.photo, &loupe.fit_photo})
        if (auto it = renamed.find(*name); it != renamed.end()) *name = it->second;
    if (loupe.photo)
        if (auto it = renamed.find(*loupe.photo); it != renamed.end()) loupe.photo = it->second;
    ai_->follow_renames(renamed);
    history_.renamed({renamed.begin(), renamed.end()});
    std::sort(folder_.photos.begin(), folder_.photos.end());
    if (folder_.path && !folder_.in_memory) {
        SidecarChanges c;
        // Every old name is cleared before any new one is written: with swapped names, a clear
        // after the write would erase the record that just arrived.
        for (const auto& [from, to] : renamed) {
            c.metas.emplace_back(from, std::nullopt);
            c.adjusts.emplace_back(from, std::nullopt);
            c.crops.emplace_back(from, std::nullopt);
        }
        for (const auto& [from, to] : renamed) {
            auto m = edits_.metas.find(to);
            c.metas.emplace_back(to, m == edits_.metas.end() ? std::nullopt : std::optional<ImageMeta>(m->second));
            auto a = edits_.adjustments.find(to);
            c.adjusts.emplace_back(to, a == edits_.adjustments.end() ? std::nullopt : std::optional<AdjustParams>(a->second));
            auto k = edits_.crops.find(to);
            c.crops.emplace_back(to, k == edits_.crops.end() ? std::nullopt : std::optional<CropRect>(k->second));
        }
        c.photos = folder_.photos;
        for (const auto& s : result.sidecars_changed) c.xmp_changed_elsewhere.push_back(s.string());
        for (const auto& j : result.journals) c.journals_done.push_back(j.string());
        saver_->submit(std::move(c));
    }
    std::optional<std::string> now_kept = kept;
    if (kept)
        if (auto it = renamed.find(*kept); it != renamed.end()) now_kept = it->second;
    refresh_visible();
    if (now_kept) {
        auto it = std::find(nav_.visible.begin(), nav_.visible.end(), *now_kept);
        if (it != nav_.visible.end()) select(static_cast<size_t>(it - nav_.visible.begin()));
    }
}

}  // namespace tessaron
