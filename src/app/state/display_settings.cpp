/*
 * Keeps four on/off view settings in a small text file and carries them between that file and the
 * running view. load reads and parses on the pool and sends the result through a channel, which
 * drain polls without blocking and copies into the view. follow compares the view with last_ and
 * passes a difference to save, which queues a write. Because drain also sets last_, values just
 * loaded are not written straight back. The pool tasks hold copies or shared state, not the store
 * itself.
 */
#include "app/state/display_settings.h"

#include <algorithm>
#include <mutex>

#include "app/state/app_state.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "platform/regular_file.h"

namespace tessaron {

namespace {

// These names are the file's format: after renaming one, the value saved under the old name is
// skipped and the default applies.
constexpr std::string_view SIDE_PANELS_HIDDEN = "side_panels_hidden";
constexpr std::string_view FULLSCREEN = "fullscreen";
constexpr std::string_view KEEP_ZOOM = "keep_zoom";
constexpr std::string_view ADVANCE = "advance_after_decision";
// Far more than the file ever holds: anything larger is not ours and is not read.
constexpr uint64_t MAX_FILE_BYTES = 64 * 1024;

}  // namespace

std::string format_display_settings(const DisplaySettings& s) {
    std::string out;
    out += std::string(SIDE_PANELS_HIDDEN) + "=" + (s.side_panels_hidden ? "1" : "0") + "\n";
    out += std::string(FULLSCREEN) + "=" + (s.fullscreen ? "1" : "0") + "\n";
    out += std::string(KEEP_ZOOM) + "=" + (s.keep_zoom ? "1" : "0") + "\n";
    out += std::string(ADVANCE) + "=" + (s.advance_after_decision ? "1" : "0") + "\n";
    return out;
}

DisplaySettings parse_display_settings(std::string_view text) {
    DisplaySettings s;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Without a final newline end is the text's size, so the minimum stops the removal there:
        // for "fullscreen=1" it removes 12 characters, not 13, and the loop ends.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
        if (value != "0" && value != "1") continue;
        if (name == SIDE_PANELS_HIDDEN) s.side_panels_hidden = value == "1";
        else if (name == FULLSCREEN) s.fullscreen = value == "1";
        else if (name == KEEP_ZOOM) s.keep_zoom = value == "1";
        else if (name == ADVANCE) s.advance_after_decision = value == "1";
    }
    return s;
}

// mutex guards both counters and is held during the file write, so two tasks never write at once.
// next is the last number given out, written the highest one handled.
struct DisplaySettingsStore::Writes {
    std::mutex mutex;
    uint64_t next = 0;
    uint64_t written = 0;
};

void DisplaySettingsStore::load(const AppServices& services) {
    if (!services.display_settings_file || !services.run_in_pool) return;
    auto [tx, rx] = make_channel<DisplaySettings>();
    receiver_ = std::move(rx);
    services.run_in_pool([file = *services.display_settings_file, tx = std::move(tx)] {
        const auto read = read_regular_file(file.string(), MAX_FILE_BYTES);
        // No file yet (the first run) or one that cannot be read: the defaults.
        if (!read.ok() || read->outcome != BoundedRead::Outcome::read) {
            tx.send(DisplaySettings{});
            return;
        }
        tx.send(parse_display_settings(read->bytes));
    });
}

namespace {

// The order must match the members of DisplaySettings; all are bool, so the compiler would accept
// a swapped pair.
DisplaySettings settings_of(const ViewState& view, const LoupeView& loupe) {
    return {view.side_panels_hidden, view.fullscreen, loupe.keep_zoom, view.advance_after_decision};
}

}  // namespace

void DisplaySettingsStore::drain(ViewState& view, LoupeView& loupe) {
    if (!receiver_.valid()) return;
    auto r = receiver_.try_recv();
    if (r.status == RecvStatus::Empty) return;
    // Closing makes the receiver invalid, so the result is used once and later changes no longer
    // count as made before the load.
    receiver_.close();
    if (r.status != RecvStatus::Value || changed_before_load_) return;
    view.side_panels_hidden = r.value->side_panels_hidden;
    view.fullscreen = r.value->fullscreen;
    loupe.keep_zoom = r.value->keep_zoom;
    view.advance_after_decision = r.value->advance_after_decision;
    last_ = *r.value;
}

void DisplaySettingsStore::follow(const AppServices& services, const ViewState& view, const LoupeView& loupe) {
    const DisplaySettings now = settings_of(view, loupe);
    if (!last_) {
        last_ = now;  // the program's defaults: nothing to write
        return;
    }
    if (now == *last_) return;
    last_ = now;
    save(services, now);
}

void DisplaySettingsStore::save(const AppServices& services, const DisplaySettings& now) {
    if (receiver_.valid()) changed_before_load_ = true;
    if (!services.display_settings_file || !services.run_in_pool) return;
    if (!writes_) writes_ = std::make_shared<Writes>();
    uint64_t seq;
    {
        std::lock_guard lock(writes_->mutex);
        seq = ++writes_->next;
    }
    services.run_in_pool([writes = writes_, seq, file = *services.display_settings_file, now] {
        std::lock_guard lock(writes->mutex);
        // Pool tasks may run out of order. If write 2 runs first, written becomes 2 and write 1
        // then returns without replacing the newer settings.
        if (seq <= writes->written) return;
        // A lost setting costs a key press at the next start: a failed write is not reported.
        if (platform::create_folders(file.parent_path()))
            (void)write_file_atomic(file, format_display_settings(now), /*durable=*/false);
        writes->written = seq;
    });
}

}  // namespace tessaron
