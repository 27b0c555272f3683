#include "store/sidecar_saver.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>

#include "catalog/edited_fields.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "store/twin_records.h"
#include "xmp/xmp_import.h"

namespace tessaron {

namespace {

using Clock = std::chrono::steady_clock;

// How often the folder sidecar is looked at (one lstat) while nothing waits to be written.
constexpr std::chrono::milliseconds WATCH_INTERVAL{1000};

// What the GUI held for a photo before a pass took values from disk for it, until the GUI says
// it has seen them.
struct Told {
    uint64_t seq = 0;
    std::optional<ImageMeta> meta;
    std::optional<AdjustParams> adjust;
    std::optional<CropRect> crop;
};
using ToldMap = std::unordered_map<std::string, Told>;

template <class Map>
std::optional<typename Map::mapped_type> find_copy(const Map& map, const std::string& key) {
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// The record before this writer's first change since .tessaron.json was last read or written.
void note_base(SidecarFolderState& f, const std::string& path) {
    if (!f.json_base.count(path)) f.json_base.emplace(path, find_copy(f.metas, path));
}

// Applies one hand-over to the thread's copy of the folder; the photos whose records changed
// are added to `touched`.
void apply(SidecarFolderState& f, SidecarChanges& c, std::set<std::string>& touched, ToldMap& told) {
    auto stale = [&](const std::string& path) -> const Told* {
        const auto it = told.find(path);
        return it != told.end() && it->second.seq > c.outside_seen ? &it->second : nullptr;
    };
    for (auto& [path, meta] : c.metas) {
        touched.insert(path);
        note_base(f, path);
        if (!meta) {
            f.metas.erase(path);
        } else if (const Told* t = stale(path)) {
            // Made over a record that had not yet taken what was found on disk: only the fields
            // the user changed count.
            EditedFields edited;
            edited.note(t->meta.value_or(ImageMeta{}), *meta);
            ImageMeta& now = f.metas[path];
            edited.apply(*meta, now);
        } else {
            f.metas.insert_or_assign(path, std::move(*meta));
        }
    }
    for (auto& [path, adjust] : c.adjusts) {
        touched.insert(path);
        if (const Told* t = stale(path); t && adjust == t->adjust) continue;
        if (adjust)
            f.adjusts.insert_or_assign(path, *adjust);
        else
            f.adjusts.erase(path);
    }
    for (auto& [path, crop] : c.crops) {
        touched.insert(path);
        if (const Told* t = stale(path); t && crop == t->crop) continue;
        if (crop)
            f.crops.insert_or_assign(path, *crop);
        else
            f.crops.erase(path);
    }
    std::erase_if(told, [&](const auto& entry) { return entry.second.seq <= c.outside_seen; });
    if (c.photos) f.photos = std::move(*c.photos);
    for (const std::string& path : c.xmp_changed_elsewhere) f.xmp.forget(path);
    // A failed update is not fatal: the description is in .tessaron.json, and the pass rewrites
    // the XMP document from the records anyway.
    for (const auto& [path, text] : c.xmp_descriptions) (void)f.xmp.update_description(path, text);
}

// .tessaron.json as another writer left it, when it changed since this writer last read or wrote
// it: merged into the folder's records (see merge_folder_records). The photos whose records
// changed are added to `outside`.
// Returns whether the file must be written even when this writer changed nothing since (it went
// away, or something else replaced it).
bool merge_changed_folder_sidecar(SidecarFolderState& f, std::map<std::string, Told>& outside) {
    if (!f.json_read) return false;
    const auto file = std::filesystem::path(f.folder) / FOLDER_SIDECAR_NAME;
    const auto now = content_stamp(file);
    if (now == f.json_stamp) return false;  // one lstat: the usual case
    // Gone: nothing to merge, and the records are written again rather than dropped.
    if (!now) return true;
    LoadedSidecar theirs = load_sidecar(f.folder);
    if (theirs.linked) return false;  // never written anyway: the write reports it
    if (theirs.unreadable) {
        // Something that is not a folder sidecar replaced it: kept aside before it is replaced.
        f.needs_backup = true;
        f.json_read = false;
        return true;
    }
    if (theirs.damaged) f.needs_backup = true;
    const MetaMap before = f.metas;
    const auto changed = merge_folder_records(f.metas, f.json_base, std::move(theirs.entries));
    f.extras = std::move(theirs.extras);
    f.json_stamp = theirs.stamp;
    for (const std::string& path : changed)
        outside.try_emplace(path, Told{0, find_copy(before, path), find_copy(f.adjusts, path), find_copy(f.crops, path)});
    return false;
}

// Whether another writer changed .tessaron.json since this one last read or wrote it (one lstat).
bool folder_sidecar_changed(const SidecarFolderState& f) {
    return f.json_read && content_stamp(std::filesystem::path(f.folder) / FOLDER_SIDECAR_NAME) != f.json_stamp;
}

// One save pass over the folder: .tessaron.json (read again and merged when another writer
// changed it, backed up first when it could not be loaded whole), then the XMP sidecars (each
// one changed on disk gives its values first). `unsaved_json` holds the photos changed since
// .tessaron.json was last written; it is emptied when this write succeeds. `outside` receives the
// photos whose records took values from disk, with what they held before. `watching`: a pass
// for another writer's change alone, which writes .tessaron.json only when this writer has
// something to add (two windows must not answer each other's writes for ever).
SaverStatus save_pass(SidecarFolderState& f, TwinRecordsToKeep& twins, std::set<std::string>& unsaved_json,
                      const std::function<bool()>& keep_going, bool& interrupted, std::map<std::string, Told>& outside,
                      bool watching) {
    SaverStatus status;
    status.folder = f.folder;
    std::set<std::string> unsaved;
    auto fail = [&](const std::string& error) {
        status.state = SaverStatus::State::failed;
        if (status.error.empty()) status.error = error;
    };
    // Another window of this program on the same folder makes its pass before or after this one.
    const platform::FolderLock lock(f.folder, SidecarSaver::LOCK_PATIENCE);

    const bool must_write = merge_changed_folder_sidecar(f, outside);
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
    const auto write_json = [&] {
        const std::unordered_set<std::string>& keep = twins.update(f.photos, f.metas, f.adjusts, f.crops);
        std::optional<ContentStamp> written;
        const Status done = write_sidecar(f.folder, SidecarContent{&f.metas, &f.extras, &keep, &f.json_texts}, &written);
        if (done.ok()) {
            unsaved_json.clear();
            f.json_base.clear();
            f.json_read = true;
            f.json_stamp = written;
        } else {
            json_ok = false;
            fail(std::string(FOLDER_SIDECAR_NAME) + " : " + done.error());
        }
    };
    if (json_ok && (!watching || must_write || f.needs_backup || !unsaved_json.empty())) write_json();
    if (is_symbolic_link((std::filesystem::path(f.folder) / FOLDER_SIDECAR_NAME).string()))
        status.linked.push_back((std::filesystem::path(f.folder) / FOLDER_SIDECAR_NAME).string());

    const auto before_taking = [&](const std::string& path) {
        note_base(f, path);
        unsaved_json.insert(path);
        outside.try_emplace(path, Told{0, find_copy(f.metas, path), find_copy(f.adjusts, path), find_copy(f.crops, path)});
    };
    const auto report = f.xmp.merge_and_write_all(f.photos, f.metas, f.adjusts, f.crops, keep_going, before_taking);
    const bool taken_from_xmp = !report.taken_from_disk.empty();
    // Values taken from XMP sidecars go into .tessaron.json in the same pass.
    if (taken_from_xmp && json_ok) write_json();
    if (!json_ok) unsaved.insert(unsaved_json.begin(), unsaved_json.end());
    interrupted = report.interrupted;
    for (const auto& p : report.problems) {
        const std::string text = p.sidecar + " : " + p.error;
        if (p.failed) {
            fail(text);
            unsaved.insert(p.photos.begin(), p.photos.end());
        } else if (p.link) {
            status.linked.push_back(p.sidecar);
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
    TwinRecordsToKeep twins;             // the open folder's twins whose empty records stay written
    ToldMap told;                        // values taken from disk the GUI has not seen yet
    std::set<std::string> outside_unsent;  // photos whose taken values no status carried yet
    uint64_t outside_seq = 0;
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
    auto pass = [&](uint64_t covers, bool to_the_end, bool watching = false) {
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
        std::map<std::string, Told> outside;
        SaverStatus status = save_pass(*folder, twins, unsaved_json, keep_going, interrupted, outside, watching);
        last_pass = Clock::now();
        failing = status.state == SaverStatus::State::failed;
        if (failing) last_failure = status;
        // Failures are retried after RETRY_INTERVAL.
        dirty = failing || interrupted;
        if (!outside.empty()) {
            ++outside_seq;
            for (auto& [path, before] : outside) {
                before.seq = outside_seq;
                // What the GUI held first stays the base until it has seen the new values.
                told.try_emplace(path, std::move(before)).first->second.seq = outside_seq;
                outside_unsent.insert(path);
            }
        }
        if (interrupted) {
            last_pass = Clock::time_point::min();  // take it up again at once
            return;  // the status comes with the pass that ends
        }
        const SidecarFolderState& f = *folder;
        for (const std::string& path : outside_unsent)
            status.outside.push_back({path, find_copy(f.metas, path), find_copy(f.adjusts, path), find_copy(f.crops, path)});
        outside_unsent.clear();
        status.outside_seq = outside_seq;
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
        // With nothing to write, the folder sidecar is looked at every WATCH_INTERVAL: another
        // window's or program's decisions show without waiting for one of this window's.
        const bool watch = !dirty && folder && folder->json_read;
        if (dirty)
            wake_.wait_until(lock, due, ready);
        else if (watch)
            wake_.wait_for(lock, WATCH_INTERVAL, ready);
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
                twins = {};
                // The first decision in a large folder would otherwise pay for formatting every
                // record and grouping every twin; the thread is idle now, so that is done at once.
                (void)sidecar_json(SidecarContent{&folder->metas, &folder->extras,
                                                  &twins.update(folder->photos, folder->metas, folder->adjusts, folder->crops),
                                                  &folder->json_texts});
                told.clear();
                outside_unsent.clear();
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
                apply(*folder, changes, unsaved_json, told);
                dirty = true;
            }  // else no folder open: nothing to save it into
        }
        if (folder && dirty && (flush || Clock::now() >= due)) {
            pass(covers, false);
        } else if (watch && queued.empty() && !flush && folder_sidecar_changed(*folder)) {
            pass(covers, false, /*watching=*/true);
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
