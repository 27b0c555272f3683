#pragma once
// The folder sidecar ".tessaron.json": every decision about the photos of one folder.
#include <filesystem>
#include <string>
#include <unordered_map>

#include "catalog/image_meta.h"

namespace tessaron {

inline constexpr const char* FOLDER_SIDECAR_NAME = ".tessaron.json";
inline constexpr const char* FOLDER_SIDECAR_BACKUP_NAME = ".tessaron.json.bak";

using MetaMap = std::unordered_map<std::string, ImageMeta>;

struct LoadedSidecar {
    // Full photo path -> metadata. Empty when the file is missing, unreadable or invalid.
    MetaMap entries;
    // The file exists but could not be read or parsed. Its content must not be destroyed by the
    // next save: save_sidecar moves it aside to ".tessaron.json.bak" first.
    bool unreadable = false;
};

LoadedSidecar load_sidecar(const std::filesystem::path& folder);

// Rewrites the folder's sidecar from `metas` (keys are full paths; records with nothing to say
// and names that are not valid text are left out). With no entry left the file is deleted.
// `backup_unreadable`: the file on disk is one that failed to load; rename it to
// ".tessaron.json.bak" before writing or deleting, so what it held can still be recovered.
// The file is replaced atomically. Errors are ignored: the decisions stay in memory.
void save_sidecar(const std::filesystem::path& folder, const MetaMap& metas, bool backup_unreadable = false);

// The JSON text that save_sidecar writes (pretty, two-space indent, no final line end).
// Entries are sorted by file name so that the file is stable from one save to the next.
std::string sidecar_json(const MetaMap& metas);

}  // namespace tessaron
