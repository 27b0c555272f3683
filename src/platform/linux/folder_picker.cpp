// The native folder picker on Linux: zenity (GNOME and most desktops), else kdialog (KDE).
#include <signal.h>

#include <mutex>
#include <thread>

#include "platform/linux/child_process.h"
#include "platform/platform.h"

namespace tessaron::platform {

struct FolderPickerTask::State {
    std::mutex mutex;
    pid_t running = -1;      // the picker while it may still be signalled, else -1
    bool abandoned = false;  // the task is gone: nobody wants the answer any more
    bool done = false;
    std::optional<fs::path> answer;
};

namespace {

// Picker programs in order of preference, each with the arguments that make it ask for a folder.
const std::vector<std::vector<std::string>>& picker_commands() {
    static const std::vector<std::vector<std::string>> commands = {
        {"zenity", "--file-selection", "--directory"},
        {"kdialog", "--getexistingdirectory"},
    };
    return commands;
}

// Both pickers print the chosen path and a line end. Anything else than an existing folder is
// treated as no answer, so callers can open the result straight away.
std::optional<fs::path> folder_from_output(std::string out) {
    if (!out.empty() && out.back() == '\n') out.pop_back();
    if (out.empty()) return std::nullopt;
    fs::path folder(out);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    return folder;
}

// Runs the first picker that can be started. `state`, when given, learns the picker's pid while
// it runs so that an abandoned task can close the dialog.
std::optional<fs::path> run_picker(FolderPickerTask::State* state) {
    for (const auto& command : picker_commands()) {
        const StartedChild child = start_program(command, /*capture_stdout=*/true, /*new_session=*/false);
        if (child.error != 0) continue;  // not installed: try the next one
        if (state) {
            std::lock_guard lock(state->mutex);
            if (state->abandoned)
                ::kill(child.pid, SIGTERM);
            else
                state->running = child.pid;
        }
        std::string out = read_to_end(child.stdout_fd);
        // The child stays unreaped until nobody can signal it any more, so its pid is never reused
        // under the task's feet.
        wait_until_ended(child.pid);
        if (state) {
            std::lock_guard lock(state->mutex);
            state->running = -1;
        }
        if (reap(child.pid) != 0) return std::nullopt;  // cancelled, or the picker failed
        return folder_from_output(std::move(out));
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> pick_folder() { return run_picker(nullptr); }

FolderPickerTask::FolderPickerTask() : state_(std::make_shared<State>()) {
    try {
        std::thread([state = state_] {
            std::optional<fs::path> answer;
            try {
                answer = run_picker(state.get());
            } catch (...) {
                // Out of memory while reading the answer: the same as a failed picker.
            }
            std::lock_guard lock(state->mutex);
            state->answer = std::move(answer);
            state->done = true;
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started: the picker counts as failed.
        state_->done = true;
    }
}

FolderPickerTask::~FolderPickerTask() {
    std::lock_guard lock(state_->mutex);
    state_->abandoned = true;
    if (state_->running > 0) ::kill(state_->running, SIGTERM);
}

std::optional<std::optional<fs::path>> FolderPickerTask::poll() {
    std::lock_guard lock(state_->mutex);
    if (!state_->done) return std::nullopt;
    return state_->answer;
}

}  // namespace tessaron::platform
