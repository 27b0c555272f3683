#pragma once
// The display settings kept across runs: whether the side panels are hidden (Tab), whether the
// window fills the screen (F, F11), whether another photo keeps the loupe's zoom and place and
// whether a decision typed moves on to the next photo (the display window's options). A small text file of "name=value" lines, read and written on
// the pool so that the GUI thread never waits for it; names it does not know are skipped, so an
// older program reads a newer file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/state/app_services.h"
#include "common/channel.h"

namespace tessaron {

struct ViewState;
struct LoupeView;

struct DisplaySettings {
    bool side_panels_hidden = false;
    bool fullscreen = false;
    bool keep_zoom = true;
    bool advance_after_decision = false;
    bool operator==(const DisplaySettings&) const = default;
};

std::string format_display_settings(const DisplaySettings& s);
// Lines that are not "name=0" or "name=1" for a known name are skipped.
DisplaySettings parse_display_settings(std::string_view text);

// PhotoApp's end of the file: read once at start, written after each change.
class DisplaySettingsStore {
public:
    // Starts reading the file (services.display_settings_file) on the pool.
    void load(const AppServices& services);
    // Lays the settings read over the view and the loupe once they arrive, unless the user
    // changed them first.
    void drain(ViewState& view, LoupeView& loupe);
    // Once per frame, after the key map and the windows: settings that changed since they were
    // last read or written are written on the pool, a later write never losing to an earlier.
    void follow(const AppServices& services, const ViewState& view, const LoupeView& loupe);

private:
    void save(const AppServices& services, const DisplaySettings& now);
    struct Writes;
    Receiver<DisplaySettings> receiver_;
    bool changed_before_load_ = false;
    std::optional<DisplaySettings> last_;
    std::shared_ptr<Writes> writes_;
};

}  // namespace tessaron
