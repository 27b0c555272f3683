#pragma once
// PhotoApp's end of the session file (catalog/session_state.h): read once on the pool at start,
// laid over the state when it arrives, then written on the pool whenever what it keeps changed,
// and once more, directly, by the exit step. The GUI thread never waits for the file.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/state/app_services.h"
#include "catalog/filter_settings.h"
#include "catalog/session_state.h"
#include "common/channel.h"

namespace tessaron {

struct ViewState;

class SessionStore {
public:
    // Starts reading services.session_file on the pool; a file that cannot be taken is said on
    // standard error there, and the defaults are used.
    void load(const AppServices& services);
    // Whether the file is still being read.
    bool loading() const { return receiver_.valid(); }
    // At start without a folder named: the last folder opens once the file is read, if it still
    // exists and no folder was opened meanwhile.
    void reopen_last_folder() { reopen_ = true; }
    // A folder opens: its remembered filters and search replace the current ones (the order and
    // the grouping stay); a folder never seen keeps them.
    void folder_opening(const std::string& folder, FilterSettings& filters);
    // Once the file arrives, lays what it holds over the state the user has not changed yet;
    // returns the folder to open at start, if any.
    std::optional<std::string> drain(ViewState& view, FilterSettings& filters, const std::optional<std::string>& open_folder);
    // Once per frame, once the panels ran: what changed since the last write is written on the
    // pool, a later write never losing to an earlier.
    void follow(const AppServices& services, const ViewState& view, const FilterSettings& filters,
                const std::optional<std::string>& open_folder);
    // The window's place, told by the window each frame while it is neither full screen nor
    // minimised.
    void set_window_place(const WindowPlace& place) { window_ = place; }
    // The exit step: whatever is not written yet is written now, on the calling thread.
    void save_now(const AppServices& services, const ViewState& view, const FilterSettings& filters,
                  const std::optional<std::string>& open_folder);

private:
    void note(const ViewState& view, const FilterSettings& filters, const std::optional<std::string>& open_folder);
    struct Loaded {
        SessionState state;
        bool last_folder_exists = false;
    };
    struct Writes;
    Receiver<Loaded> receiver_;
    bool reopen_ = false;
    // The session as the file holds it plus this run's changes; written_ as last handed to a write.
    SessionState state_;
    std::optional<SessionState> written_;
    std::optional<WindowPlace> window_;
    // The open folder and its filters as they were when it opened, before the file arrived: the
    // remembered ones replace them only while the user has not changed them.
    std::optional<std::string> opened_before_load_;
    FilterSettings filters_at_open_;
    std::shared_ptr<Writes> writes_;
};

}  // namespace tessaron
