#pragma once
// Copy, move and export jobs: one job at a time on its own thread, reporting each photo to the
// frame loop over a channel and stopping between photos when its cancel flag is set.
//
// Photo files are never replaced: every file is created under a hidden temporary name in the
// destination folder and renamed into place without replacing, once complete, of the source's
// size and flushed; a taken name (even one taken while the job runs) gets the next number.
// A move deletes its source only after that, and the records of moved photos are written into
// the destination's ".tessaron.json" in batches, at least once a second; an item's message is
// sent only once its record is saved, so a crash or a closed window never loses a decision the
// frame loop already dropped from the open folder. A moved photo whose sidecar or record cannot
// be written in the destination is moved back and reported as an error. A move keeps a journal
// in its source folder (transfer_journal.h) so that opening the folder after a crash finishes it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "catalog/image_meta.h"
#include "common/result.h"
#include "develop/adjust_params.h"
#include "platform/platform.h"
#include "common/channel.h"

namespace tessaron {

namespace fs = std::filesystem;

enum class TransferKind : uint8_t { Copy = 0, Move = 1, Export = 2, Ingest = 3 };

struct TransferItem {
    // A constructor rather than aggregate initialisation, so that callers naming only the path and
    // record ({path, meta}) need not spell out the export fields.
    TransferItem() = default;
    TransferItem(fs::path p, ImageMeta m = {}, AdjustParams a = {}, CropRect c = {})
        : path(std::move(p)), meta(std::move(m)), adjustments(a), crop(c) {}

    fs::path path;
    ImageMeta meta;  // the photo's record, or the default one
    // Export only: the photo's develop adjustments and crop, applied when the job asks.
    AdjustParams adjustments;
    CropRect crop;
};

struct TransferJob {
    TransferKind kind = TransferKind::Copy;
    std::vector<TransferItem> items;  // in target order
    fs::path destination;
    bool include_xmp = true;
    uint32_t long_side = 0;  // export only
    uint8_t quality = 85;    // export only
    // Export only: the crop and adjustments applied to the full-size pixels before resizing
    // (otherwise the original pixels); the source's GPS position kept in the EXIF; the file name
    // template (vars/template.h), ".jpg" added.
    bool apply_edits = true;
    bool include_gps = false;
    std::string name_template = "{filename}";
    // Move only: called on the job's thread with `true` before a photo leaves its folder and with
    // `false` when it stays after all (the sidecar writer must not write beside a photo that left).
    std::function<void(const fs::path& photo, bool leaving)> leaving;
    // Move only: the move journals are left on disk and named in the final message; the caller
    // removes them once the source folder's records of the moved photos are written.
    bool leave_journals = false;
};

struct TransferProgress {
    std::string name;                    // the item's source file name; empty when it is not UTF-8
    std::optional<std::string> error;    // "{} : {}" with the file name and the error text
    size_t done = 0;                     // items handled so far, this one included
    size_t total = 0;
    std::optional<fs::path> source;      // on success: the source path (moves leave the folder)
    std::optional<fs::path> destination; // on success: the file created
    // Photos of the source folder whose XMP sidecar this item moved away, copied or changed: the
    // application hands them to the sidecar writer (SidecarChanges::xmp_changed_elsewhere), so that
    // its next pass looks at them again (a twin left behind keeps its own sidecar).
    std::vector<fs::path> sidecars_changed;
    bool finished = false;               // the final message
    // The final message of a move with `leave_journals`: the journals to remove.
    std::vector<fs::path> journals;
};

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// Copies (or moves) one file to `destination`, which must be free: never replaces anything.
Status copy_or_move(const fs::path& source, const fs::path& destination, bool is_move,
                    const platform::FileOps& ops = platform::system_file_ops());

// The job thread's body. Sends one message per item handled and a final one (also after a
// cancellation). Safe to call on any thread; touches only the file system.
void run_transfer(const TransferJob& job, const Sender<TransferProgress>& progress, const std::atomic<bool>& cancel,
                  const platform::FileOps& ops = platform::system_file_ops());

// A running job: its progress channel and its cancel flag. Destroying the handle cancels the job
// and waits for it to end (the current item finishes and its record is saved), which is what
// closing the window must do.
class TransferHandle {
public:
    TransferHandle() = default;
    TransferHandle(TransferHandle&&) noexcept = default;
    TransferHandle& operator=(TransferHandle&& other) noexcept;
    ~TransferHandle();

    Receiver<TransferProgress>& progress() { return progress_; }
    void cancel() const;
    bool running() const { return thread_.joinable(); }

    // Waits for the job's end (the caller has seen the final message or wants to stop).
    void join();

private:
    friend TransferHandle start_job(std::function<void(const Sender<TransferProgress>&, const std::atomic<bool>&)>);
    CancelFlag cancel_;
    Receiver<TransferProgress> progress_;
    std::thread thread_;
};

// Spawns a thread running `body` with a fresh channel and cancel flag.
TransferHandle start_job(std::function<void(const Sender<TransferProgress>&, const std::atomic<bool>&)> body);

// Spawns run_transfer on `job` (copy, move or export).
TransferHandle start_transfer(TransferJob job, const platform::FileOps& ops = platform::system_file_ops());

}  // namespace tessaron
