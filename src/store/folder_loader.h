#pragma once
// Reading a folder's sidecars off the GUI thread: .tessaron.json, then every XMP sidecar, as a
// folder opening does; the answer arrives on a channel.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalog/collection_counts.h"
#include "store/folder_state.h"
#include "common/channel.h"

namespace tessaron {

// What the loader answers for one folder.
struct LoadedFolder {
    std::string folder;
    // The decisions as the frame loop needs them (the metadata map of the folder sidecar with the
    // XMP values merged in, the adjustments and crops read from XMP).
    MetaMap metas;
    AdjustMap adjusts;
    CropMap crops;
    // Problems met (unreadable or damaged .tessaron.json, XMP sidecars that cannot be read or
    // parsed, too large, not regular files), one text each, for the status line.
    std::vector<std::string> problems;
    size_t stale_temporaries_removed = 0;
    // Sidecars that are symbolic links (.tessaron.json or XMP): read only when they lead inside
    // the folder, never written.
    std::vector<std::string> linked;
    // The quick-collection counters over these records (bursts aside: they come from EXIF).
    CollectionCounts counts;
    // The same folder as the writer thread takes it over: hand it to SidecarSaver::open_folder
    // (a move, no copy on the GUI thread).
    std::unique_ptr<SidecarFolderState> for_saver;
};

// Loads on the calling thread: removes stale temporary files of ours, loads .tessaron.json,
// imports the XMP sidecars of `photos` (in list order) and prepares the writer's state.
LoadedFolder load_folder_sidecars(const std::string& folder, const std::vector<std::string>& photos);

// Runs load_folder_sidecars on a thread of its own, at a lower priority than the window's, and
// sends the answer. The thread is detached: a folder change simply stops listening (the send then
// fails and the answer is dropped).
void spawn_folder_loader(std::string folder, std::vector<std::string> photos, Sender<LoadedFolder> answer);

}  // namespace tessaron
