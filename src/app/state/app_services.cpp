// The real services: the system clock, the native folder picker, the decoders, the EXIF reader
// and the process-wide thread pool.
#include "app/state/app_services.h"

#include <memory>

#include "decoder/decoder.h"
#include "decoder/region_decode.h"
#include "platform/platform.h"
#include "work/thread_pool.h"

namespace tessaron {

AppServices AppServices::real() {
    AppServices s;
    // A steady clock does not jump when the wall time is set, so differences between two readings
    // hold.
    s.now = [] { return std::chrono::steady_clock::now(); };
    s.start_folder_picker = []() -> FolderPickPoll {
        // Shared because std::function needs a copyable callable; the task lives until the last
        // copy of the poll function is dropped.
        auto task = std::make_shared<platform::FolderPickerTask>();
        return [task]() -> std::optional<std::optional<std::string>> {
            auto answer = task->poll();
            if (!answer) return std::nullopt;
            // The outer optional is empty while the dialog is open; on cancel it holds an empty
            // inner one. The type is spelled out because std::nullopt here would mean that the
            // dialog is still open.
            if (!*answer) return std::optional<std::string>();
            return std::optional<std::string>((*answer)->string());
        };
    };
    s.load_thumbnail = [](const std::string& path) { return decoder::load_thumbnail(path); };
    s.load_preview = [](const std::string& path) { return decoder::load_preview(path); };
    s.probe_full_size = [](const std::string& path) { return decoder::probe_full_size(path); };
    s.load_region = [](const std::string& path, decoder::PixelRect r) { return decoder::decode_photo_region(path, r); };
    s.read_exif = [](const std::string& path) { return read_exif_summary_with_file_time(path); };
    s.run_in_pool = [](std::function<void()> job) { ThreadPool::global().submit(std::move(job)); };
    // When the platform gives no path, the two files placed beside it stay unset as well.
    s.recent_folders_file = platform::recent_folders_path();
    // Beside the recent folders list, in the program's state folder.
    if (s.recent_folders_file) s.display_settings_file = s.recent_folders_file->parent_path() / "display-settings";
    if (s.recent_folders_file) s.session_file = s.recent_folders_file->parent_path() / "session.json";
    return s;
}

}  // namespace tessaron
