// The real services: the system clock, the native folder picker, the decoders, the EXIF reader
// and the process-wide thread pool.
#include "app/photo_app.h"
#include "decoder/decoder.h"
#include "info/exif_summary.h"
#include "platform/platform.h"
#include "work/thread_pool.h"

namespace tessaron {

AppServices AppServices::real() {
    AppServices s;
    s.now = [] { return Clock::now(); };
    s.pick_folder = []() -> std::optional<std::string> {
        auto picked = platform::pick_folder();
        if (!picked) return std::nullopt;
        return picked->string();
    };
    s.load_thumbnail = [](const std::string& path) { return decoder::load_thumbnail(path); };
    s.load_preview = [](const std::string& path) { return decoder::load_preview(path); };
    s.read_exif = [](const std::string& path) { return read_exif_summary(path); };
    s.run_in_pool = [](std::function<void()> job) { ThreadPool::global().submit(std::move(job)); };
    return s;
}

}  // namespace tessaron
