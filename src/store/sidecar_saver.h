#pragma once
// The sidecar writer thread: every decision reaches .tessaron.json and the XMP sidecars within
// half a second of being made, whether or not the frame loop runs again, and nothing the GUI
// thread does waits for the disk.
//
// The frame loop hands over what changed (copies of the changed records only: O(1) per key
// press whatever the size of the folder) and goes on. The thread keeps its own copy of the
// folder's records, and after a change runs the save pass: at once after a quiet period, then at
// most every SAVE_INTERVAL while changes keep coming. A failed pass is retried every
// RETRY_INTERVAL until it succeeds. After every pass it reports on the status channel: saved, or
// failed with the error and the photos whose decisions are not on disk (never "saved" while any
// write failed).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "store/folder_state.h"
#include "common/channel.h"

namespace tessaron {

// What changed since the last hand-over. Only the changed records travel.
struct SidecarChanges {
    // Photo path -> its record now; none: the record was removed (the photo left the folder).
    std::vector<std::pair<std::string, std::optional<ImageMeta>>> metas;
    std::vector<std::pair<std::string, std::optional<AdjustParams>>> adjusts;
    std::vector<std::pair<std::string, std::optional<CropRect>>> crops;
    // The folder's photo list changed (a move or a rename): the new list, in list order.
    std::optional<std::vector<std::string>> photos;
    // Photos whose XMP sidecar something else changed (a copy, the AI description): looked at
    // again by the next pass.
    std::vector<std::string> xmp_changed_elsewhere;
    // AI descriptions to put into the photos' XMP sidecars (photo path, text), on the writer thread.
    std::vector<std::pair<std::string, std::string>> xmp_descriptions;
    // The last SaverStatus::outside_seq the records handed over here were laid over. A record
    // made before the GUI saw values taken from disk carries only the fields the user changed:
    // the others keep what was taken.
    uint64_t outside_seen = 0;

    // Journals of a rename or a move (transfer_journal.h) to delete once these changes are on disk:
    // until then, opening the folder after a crash moves the records itself.
    std::vector<std::string> journals_done;

    bool empty() const {
        return metas.empty() && adjusts.empty() && crops.empty() && !photos && xmp_changed_elsewhere.empty() &&
               xmp_descriptions.empty() && journals_done.empty();
    }
};

struct SaverStatus {
    enum class State {
        saved,   // everything handed over so far is on disk
        failed,  // some decisions are not on disk; retried every RETRY_INTERVAL
    };
    State state = State::saved;
    std::string folder;
    // The first failure's text ("{file} : {system error}"), empty when saved.
    std::string error;
    // The photos whose decisions are not on disk, sorted by path (empty when saved).
    std::vector<std::string> unsaved;
    // Folders left (another folder was opened) while some of their decisions could not be
    // written: those decisions are lost to the disk, and every later status says so until exit.
    struct LeftBehind {
        std::string folder;
        std::string error;
        std::vector<std::string> unsaved;
    };
    std::vector<LeftBehind> left_behind;
    // Sidecars left alone on purpose (another program's file that is not well-formed XMP, too
    // large, not a regular file): "{file} : {why}". The decisions are in .tessaron.json.
    std::vector<std::string> warnings;
    // Sidecars left alone because they are symbolic links (never written through).
    std::vector<std::string> linked;
    // Records another program or window changed on disk, as this pass merged them with the
    // decisions handed over: the GUI lays them over its own records, as when a folder is read.
    struct OutsideRecord {
        std::string photo;
        std::optional<ImageMeta> meta;  // none: no record any more
        std::optional<AdjustParams> adjust;
        std::optional<CropRect> crop;
    };
    std::vector<OutsideRecord> outside;
    // Numbers the passes that found outside changes; what the GUI answers in outside_seen.
    uint64_t outside_seq = 0;
    // How many hand-overs (open_folder and submit calls) this status covers.
    uint64_t covers = 0;

    // Nothing of any folder is waiting for a retry or lost to the disk.
    bool all_saved() const { return state == State::saved && left_behind.empty(); }
};

class SidecarSaver {
public:
    static constexpr std::chrono::milliseconds SAVE_INTERVAL{250};
    static constexpr std::chrono::milliseconds RETRY_INTERVAL{1000};
    // How long a pass waits for another window's writer to finish its pass on the same folder.
    static constexpr std::chrono::milliseconds LOCK_PATIENCE{3000};

    // Starts the thread. Statuses go to `status` (dropped when nobody listens); `on_status`, when
    // given, is called on the writer thread after each one is sent (to wake an idle frame loop).
    explicit SidecarSaver(Sender<SaverStatus> status, std::function<void()> on_status = {});
    // flush_and_wait, then ends the thread.
    ~SidecarSaver();
    SidecarSaver(const SidecarSaver&) = delete;
    SidecarSaver& operator=(const SidecarSaver&) = delete;

    // A folder was opened (usually LoadedFolder::for_saver). Whatever is pending for the folder
    // before is written first, on the thread. Hand-overs are taken in the order they were made:
    // changes submitted before this call belong to the folder before.
    void open_folder(std::unique_ptr<SidecarFolderState> state);

    // Hands over what changed in the open folder. Never waits for the disk.
    void submit(SidecarChanges changes);

    // Waits until everything handed over before the call has been written (or has failed once:
    // a failure does not wait for retries), at most `timeout`. True when it is all on disk.
    // For the exit step and the signal handlers' thread.
    bool flush_and_wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The last status (what was also sent on the channel).
    SaverStatus last_status() const;

    // A move is about to take these photos out of the open folder (called on the job's thread):
    // from now on no pass writes, repairs or deletes their XMP sidecars; returns once a pass that
    // started before has ended. Their records stay until the move hands the new photo list over.
    void photos_leaving(const std::vector<std::string>& paths);
    // They stayed after all (the move failed): their sidecars are the writer's again.
    void photos_stayed(const std::vector<std::string>& paths);

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;     // work arrived, a flush was asked, or stop
    std::condition_variable written_;  // a pass ended
    // open_folder and submit calls not yet taken by the thread, in the order they were made.
    using HandOver = std::variant<std::unique_ptr<SidecarFolderState>, SidecarChanges>;
    std::vector<HandOver> queued_;
    uint64_t handed_over_ = 0;  // hand-overs so far
    uint64_t attempted_ = 0;    // hand-overs covered by the last pass
    bool flush_asked_ = false;
    bool stop_ = false;
    SaverStatus status_;
    // photos_leaving: the photos no pass may touch, and the passes started and ended so far.
    std::unordered_set<std::string> leaving_;
    uint64_t passes_started_ = 0;
    uint64_t passes_ended_ = 0;
    std::condition_variable pass_ended_;
    Sender<SaverStatus> status_sender_;
    std::function<void()> on_status_;
    std::thread thread_;
};

}  // namespace tessaron
