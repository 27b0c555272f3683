/*
 * Gathers one folder's sidecar records on a background thread and prepares them twice, for the
 * window and for the writer. The folder sidecar is loaded first, the XMP import then works on its
 * entries, and only the finished maps are copied and counted.
 */
#include "store/folder_loader.h"

#include "platform/atomic_file.h"
#include "platform/thread_priority.h"
#include "xmp/xmp_import.h"

namespace tessaron {

LoadedFolder load_folder_sidecars(const std::string& folder, const std::vector<std::string>& photos) {
    LoadedFolder out;
    out.folder = folder;
    out.stale_temporaries_removed = remove_stale_temporaries(folder);
    auto state = std::make_unique<SidecarFolderState>();
    state->folder = folder;
    state->photos = photos;
    LoadedSidecar loaded = load_sidecar(folder);
    state->metas = std::move(loaded.entries);
    state->extras = std::move(loaded.extras);
    state->needs_backup = loaded.needs_backup();
    state->json_read = !loaded.unreadable;
    state->json_stamp = loaded.stamp;
    if (loaded.linked) out.linked.push_back((std::filesystem::path(folder) / FOLDER_SIDECAR_NAME).string());
    // A linked sidecar's problems are left out, since its path is already in `linked`.
    for (std::string& p : loaded.problems)
        if (!loaded.linked) out.problems.push_back(std::move(p));
    XmpImport imported = import_xmp_sidecars(photos, state->metas, state->adjusts, state->crops, &state->xmp);
    for (const XmpImportProblem& p : imported.problems) out.problems.push_back(p.sidecar + " : " + p.error);
    for (std::string& l : imported.linked) out.linked.push_back(std::move(l));
    // Two copies made here, so that the GUI thread only moves them.
    out.metas = state->metas;
    out.adjusts = state->adjusts;
    out.crops = state->crops;
    out.counts = count_collections(photos, out.metas, BurstGroups{});
    // This comes last, because the maps above must be copied out of `state` before it is given
    // away.
    out.for_saver = std::move(state);
    return out;
}

void spawn_folder_loader(std::string folder, std::vector<std::string> photos, Sender<LoadedFolder> answer) {
    // The detached thread can outlive this call, so it owns its folder, photo list and sender by
    // move.
    std::thread([folder = std::move(folder), photos = std::move(photos), answer = std::move(answer)] {
        lower_this_thread_priority(Background::bulk);
        answer.send(load_folder_sidecars(folder, photos));
    }).detach();
}

}  // namespace tessaron
