#include "store/sidecar_saver.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <unordered_set>

#include "xmp/xmp_import.h"

namespace tessaron {

namespace {

using Clock = std::chrono::steady_clock;

// Applies one hand-over to the thread's copy of the folder; the photos whose records changed
// are added to `touched`.
void apply(SidecarFolderState& f, SidecarChanges& c, std::set<std::string>& touched) {
    for (auto& [path, meta] : c.metas) {
        touched.insert(path);
        if (meta)
            f.metas.insert_or_assign(path, std::move(*meta));
        else
            f.metas.erase(path);
    }
    for (auto& [path, adjust] : c.adjusts) {
        touched.insert(path);
        if (adjust)
            f.adjusts.insert_or_assign(path, *adjust);
        else
            f.adjusts.erase(path);
    }
    for (auto& [path, crop] : c.crops) {
        touched.insert(path);
        if (crop)
            f.crops.insert_or_assign(path, *crop);
        else
            f.crops.erase(path);
    }
    if (c.photos) f.photos = std::move(*c.photos);
    for (const std::string& path : c.xmp_changed_elsewhere) f.xmp.forget(path);
    // A failed update is not fatal: the description is in .tessaron.json, and the pass rewrites
    // the XMP document from the records anyway.
    for (const auto& [path, text] : c.xmp_descriptions) (void)f.xmp.update_description(path, text);
}

// One save pass over the folder: .tessaron.json (backed up first when it could not be loaded
// whole), then the XMP sidecars. `unsaved_json` holds the photos changed since .tessaron.json was
// last written; it is emptied when this write succeeds.
SaverStatus save_pass(SidecarFolderState& f, std::set<std::string>& unsaved_json, const std::function<bool()>& keep_going,
                      bool& interrupted) {
    SaverStatus status;
    status.folder = f.folder;
    std::set<std::string> unsaved;
    auto fail = [&](const std::string& error) {
        status.state = SaverStatus::State::failed;
        if (status.error.empty()) status.error = error;
    };

    bool json_ok = true;
    if (f.needs_backup) {
        auto backup = backup_folder_sidecar(f.folder);
        if (backup.ok()) {
            f.needs_backup = false;
        } else {
            json_ok = false;
            fail(std::string(FOLDER_SIDECAR_NAME) + " : " + backup.error());
        }
    }
    if (json_ok) {
        const auto keep_list = twin_records_to_keep(f.photos, f.metas, f.adjusts, f.crops);
        const std::unordered_set<std::string> keep(keep_list.begin(), keep_list.end());
        const Status written = write_sidecar(f.folder, SidecarContent{&f.metas, &f.extras, &keep});
        if (written.ok()) {
            unsaved_json.clear();
        } else {
            json_ok = false;
            fail(std::string(FOLDER_SIDECAR_NAME) + " : " + written.error());
        }
    }
    if (!json_ok) unsaved.insert(unsaved_json.begin(), unsaved_json.end());

    const auto report = f.xmp.write_all(f.photos, f.metas, f.adjusts, f.crops, keep_going);
    interrupted = report.interrupted;
    for (const auto& p : report.problems) {
        const std::string text = p.sidecar + " : " + p.error;
        if (p.failed) {
            fail(text);
            unsaved.insert(p.photos.begin(), p.photos.end());
        } else {
            status.warnings.push_back(text);
        }
    }
    status.unsaved.assign(unsaved.begin(), unsaved.end());
    return status;
}

}  // namespace

SidecarSaver::SidecarSaver(Sender<SaverStatus> status, std::function<void()> on_status)
    : status_sender_(std::move(status)), on_status_(std::move(on_status)) {
    thread_ = std::thread([this] { run(); });
}

SidecarSaver::~SidecarSaver() {
    flush_and_wait();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SidecarSaver::open_folder(std::unique_ptr<SidecarFolderState> state) {
    {
        std::lock_guard lock(mutex_);
        queued_.emplace_back(std::move(state));
        ++handed_over_;
    }
    wake_.notify_all();
}

void SidecarSaver::submit(SidecarChanges changes) {
    {
        std::lock_guard lock(mutex_);
        queued_.emplace_back(std::move(changes));
        ++handed_over_;
    }
    wake_.notify_all();
}

bool SidecarSaver::flush_and_wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const uint64_t target = handed_over_;
    flush_asked_ = true;
    wake_.notify_all();
    const bool done = written_.wait_for(lock, timeout, [&] { return attempted_ >= target; });
    return done && status_.all_saved();
}

void SidecarSaver::photos_leaving(const std::vector<std::string>& paths) {
    std::unique_lock lock(mutex_);
    leaving_.insert(paths.begin(), paths.end());
    const uint64_t started = passes_started_;
    pass_ended_.wait(lock, [&] { return passes_ended_ >= started || stop_; });
}

void SidecarSaver::photos_stayed(const std::vector<std::string>& paths) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& p : paths) leaving_.erase(p);
    }
    // Their sidecars are looked at again by the next pass.
    SidecarChanges c;
    c.xmp_changed_elsewhere = paths;
    submit(std::move(c));
}

SaverStatus SidecarSaver::last_status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void SidecarSaver::run() {
    std::unique_ptr<SidecarFolderState> folder;
    std::set<std::string> unsaved_json;  // changed since .tessaron.json was last written
    bool dirty = false;                  // something is not on disk yet
    bool failing = false;
    Clock::time_point last_pass = Clock::time_point::min();

    std::vector<SaverStatus::LeftBehind> left_behind;
    SaverStatus last_failure;  // the last pass's status while it failed
    auto publish = [&](SaverStatus status, uint64_t covers) {
        status.covers = covers;
        status.left_behind = left_behind;
        {
            std::lock_guard lock(mutex_);
            status_ = status;
            attempted_ = std::max(attempted_, covers);
        }
        written_.notify_all();
        status_sender_.send(std::move(status));
        if (on_status_) on_status_();
    };
    std::vector<std::string> journals_done;  // to delete after the next pass that saves everything
    auto pass = [&](uint64_t covers, bool to_the_end) {
        // Photos a move is taking away are left out of the pass: no sidecar is written beside a
        // photo that left. The list is put back after it.
        std::vector<std::string> all_photos;
        {
            std::lock_guard lock(mutex_);
            ++passes_started_;
            if (!leaving_.empty()) {
                all_photos = folder->photos;
                std::erase_if(folder->photos, [&](const std::string& p) { return leaving_.count(p) > 0; });
            }
        }
        struct PassEnd {
            SidecarSaver* saver;
            SidecarFolderState& f;
            std::vector<std::string>& all;
            ~PassEnd() {
                if (!all.empty()) f.photos = std::move(all);
                {
                    std::lock_guard lock(saver->mutex_);
                    ++saver->passes_ended_;
                }
                saver->pass_ended_.notify_all();
            }
        } pass_end{this, *folder, all_photos};
        // A long XMP pass (a folder whose sidecars are all missing) gives way to newer decisions:
        // it stops after the file in hand, the folder sidecar is written with them, and the pass
        // goes on from where it stopped. Only an exit, a flush or leaving the folder holds it to the
        // end.
        const auto keep_going = [&] {
            std::lock_guard lock(mutex_);
            return to_the_end || stop_ || flush_asked_ || queued_.empty();
        };
        bool interrupted = false;
        SaverStatus status = save_pass(*folder, unsaved_json, keep_going, interrupted);
        last_pass = Clock::now();
        failing = status.state == SaverStatus::State::failed;
        if (failing) last_failure = status;
        dirty = failing || interrupted;  // failures retried after RETRY_INTERVAL
        if (interrupted) {
            last_pass = Clock::time_point::min();  // take it up again at once
            return;  // the status comes with the pass that ends
        }
        if (!failing) {
            std::error_code ignored_error;  // a journal already gone is what was wanted
            for (const std::string& journal : journals_done) std::filesystem::remove(journal, ignored_error);
            journals_done.clear();
        }
        publish(std::move(status), covers);
    };

    std::unique_lock lock(mutex_);
    for (;;) {
        const auto due = last_pass == Clock::time_point::min()
                             ? Clock::time_point::min()
                             : last_pass + (failing ? std::chrono::duration_cast<Clock::duration>(RETRY_INTERVAL)
                                                    : std::chrono::duration_cast<Clock::duration>(SAVE_INTERVAL));
        auto ready = [&] {
            return stop_ || flush_asked_ || !queued_.empty() || (dirty && Clock::now() >= due);
        };
        if (dirty)
            wake_.wait_until(lock, due, ready);
        else
            wake_.wait(lock, ready);
        auto queued = std::move(queued_);
        queued_.clear();
        const bool flush = flush_asked_ || stop_;
        flush_asked_ = false;
        const bool stopping = stop_;
        const uint64_t covers = handed_over_;
        lock.unlock();

        for (size_t i = 0; i < queued.size(); ++i) {
            HandOver& h = queued[i];
            // The hand-overs before this one.
            const uint64_t covered_before = covers - queued.size() + i;
            if (auto* next = std::get_if<std::unique_ptr<SidecarFolderState>>(&h)) {
                // The folder being left gets its pending decisions written before it is let go;
                // what still fails then is remembered, never silently dropped.
                if (folder && dirty) pass(covered_before, true);
                const bool lost = folder && failing && !last_failure.unsaved.empty();
                if (lost) left_behind.push_back({folder->folder, last_failure.error, last_failure.unsaved});
                folder = std::move(*next);
                {
                    std::lock_guard leaving(mutex_);
                    leaving_.clear();
                }
                if (lost) {
                    SaverStatus now_open;
                    now_open.folder = folder->folder;
                    publish(std::move(now_open), covered_before + 1);
                }
                unsaved_json.clear();
                // The folder left keeps the journals its records still need.
                journals_done.clear();
                dirty = false;
                failing = false;
                last_pass = Clock::time_point::min();
            } else if (folder) {
                auto& changes = std::get<SidecarChanges>(h);
                journals_done.insert(journals_done.end(), changes.journals_done.begin(), changes.journals_done.end());
                if (!changes.xmp_descriptions.empty()) {
                    // A photo on its way out gets no sidecar written beside it; its description
                    // is in its record, which travels with it.
                    std::lock_guard leaving(mutex_);
                    std::erase_if(changes.xmp_descriptions, [&](const auto& d) { return leaving_.count(d.first) > 0; });
                }
                apply(*folder, changes, unsaved_json);
                dirty = true;
            }  // else no folder open: nothing to save it into
        }
        if (folder && dirty && (flush || Clock::now() >= due)) {
            pass(covers, false);
        } else if (!dirty || !folder) {
            // Nothing waits to be written: whoever flushes is answered at once.
            std::lock_guard answer(mutex_);
            attempted_ = std::max(attempted_, covers);
            written_.notify_all();
        }
        lock.lock();
        if (stopping && queued_.empty()) return;
    }
}

}  // namespace tessaron
