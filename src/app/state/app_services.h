#pragma once
// Services the application state uses from the outside world. The defaults are the real ones;
// tests replace them (a fake clock, a scripted folder picker, decoders that fail on purpose).
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "decoder/region_decode.h"
#include "info/exif_summary.h"
#include "work/decode_result.h"

namespace tessaron {

// A folder picker in progress: nothing while its dialog is open, then its answer (none when the
// user cancelled). Dropping it closes a dialog still open.
using FolderPickPoll = std::function<std::optional<std::optional<std::string>>()>;

struct AppServices {
    std::function<std::chrono::steady_clock::time_point()> now;
    // Opens the folder picker without blocking; the frame loop polls its answer.
    std::function<FolderPickPoll()> start_folder_picker;
    DecodeFunction load_thumbnail;
    DecodeFunction load_preview;
    std::function<ExifSummary(const std::string&)> read_exif;
    // The loupe's real pixels: a photo's upright full-resolution size, and a rectangle of it
    // (upright RGBA, opaque).
    std::function<Result<decoder::FullSize>(const std::string&)> probe_full_size;
    std::function<Result<RgbaImage>(const std::string&, decoder::PixelRect)> load_region;
    // Runs a short job off the GUI thread (the process-wide thread pool).
    std::function<void(std::function<void()>)> run_in_pool;
    // Wakes the frame loop from another thread (the window's empty event); may be empty.
    std::function<void()> wake;
    // Where the recently opened folders are remembered; none: they are not.
    std::optional<std::filesystem::path> recent_folders_file;
    // Where the display settings (side panels, full screen) are kept; none: they are not.
    std::optional<std::filesystem::path> display_settings_file;
    // Where the session (last folder, filters, order, layout) is kept; none: it is not.
    std::optional<std::filesystem::path> session_file;
    // Whether the local AI looks for its server. Tests that are not about it turn this off, so
    // that no probe of the machine's port runs behind them.
    bool watch_ai_server = true;

    static AppServices real();
};

}  // namespace tessaron
