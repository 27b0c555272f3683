#include "info/exif_reader_thread.h"

#include <utility>

namespace tessaron {

ExifReaderThread spawn_exif_reader(std::vector<std::string> paths, Sender<ExifMessage> sender,
                                   ExifCancelFlag cancel) {
    if (!cancel) cancel = std::make_shared<std::atomic<bool>>(false);
    return ExifReaderThread(std::thread(
        [paths = std::move(paths), sender = std::move(sender), cancel = std::move(cancel)] {
            for (const auto& path : paths) {
                if (cancel->load()) return;
                ExifSummary summary = read_exif_summary(path);
                if (!sender.send(ExifMessage{path, std::move(summary)})) return;
            }
        }));
}

}  // namespace tessaron
