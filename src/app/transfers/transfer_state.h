#pragma once
// The transfer windows' state: their open flags and choices (TransferSettings, which the windows
// and the menus write directly), and what the running job and the last job and rename reported
// (TransferStatus, read only). Both are TransferDesk's.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/state/target_scope.h"
#include "transfer/cards.h"
#include "transfer/transfer_job.h"

namespace tessaron {

// The transfer windows' open flags and choices, kept while the program runs.
struct TransferSettings {
    // The windows shown: "Copier / Déplacer", "Exporter en JPEG", "Renommer par lot", "Ingest".
    bool show_copy_move = false;
    bool show_export = false;
    bool show_rename = false;
    bool show_ingest = false;
    // Copy and move.
    bool move = false;  // "Déplacer" rather than "Copier"
    TargetScope target = TargetScope::Displayed;
    bool include_xmp = true;
    std::optional<std::string> destination;
    // Export.
    TargetScope export_target = TargetScope::Displayed;
    std::optional<std::string> export_destination;
    uint32_t export_long_side = 2048;  // 0: the size as decoded
    int export_quality = 85;           // 50 to 100
    // "Appliquer les réglages et le recadrage": each photo's crop and adjustments go into its
    // pixels; off, the original pixels are written.
    bool export_apply_edits = true;
    bool export_include_gps = false;  // "Inclure la position GPS"
    std::string export_name_template = "{filename}";
    // Batch rename.
    std::string rename_template = "{date}_{seq:4}";
    uint32_t rename_start = 1;
    TargetScope rename_target = TargetScope::Displayed;
    // Ingest.
    std::optional<std::string> ingest_source;
    std::optional<std::string> ingest_destination;
    std::string ingest_folder_template = "{date}";
    std::string ingest_name_template = "{filename}";
    uint32_t ingest_start = 1;
    bool ingest_backup = false;
    std::optional<std::string> ingest_backup_destination;
    bool ingest_open_after = true;
};

// Which setting a folder picker opened by a transfer window answers for.
enum class TransferFolder { Destination, ExportDestination, IngestSource, IngestDestination, IngestBackup };

// The running transfer job (copy, move, export or ingest) as the frame loop last heard of it,
// and what the last job and the last rename reported.
struct TransferStatus {
    std::optional<TransferKind> running;
    size_t done = 0;
    size_t total = 0;
    std::string current;              // the file name of the last item reported
    std::vector<std::string> errors;  // of the last job, oldest first
    std::vector<std::string> rename_errors;
    // A batch rename runs on its own thread: the writer's decisions go to disk first, then the
    // files change names. Changes made meanwhile wait for it, and then follow the new names.
    bool renaming = false;
    // Cards: the last list the watcher sent, and whether one came at all.
    std::vector<CardEntry> cards;
    bool cards_seen = false;
    bool ingest_scanning = false;
    std::vector<std::string> ingest_files;  // the last scan's photos, in ingest order
    // The folder of the last file the current or last ingest copied.
    std::optional<std::string> last_ingest_folder;
};

}  // namespace tessaron
