#include "info/exif_reader_thread.h"

#include <utility>

#include "platform/thread_priority.h"

namespace tessaron {

ExifReaderThread spawn_exif_reader(std::vector<std::string> paths, Sender<ExifMessage> sender,
                                   ExifCancelFlag cancel, ExifReadFunction read) {
    if (!cancel) cancel = std::make_shared<std::atomic<bool>>(false);
    return ExifReaderThread(std::thread(
        [paths = std::move(paths), sender = std::move(sender), cancel = std::move(cancel), read = std::move(read)] {
            // The whole folder's summaries are background work: the thumbnails on screen, decoded
            // by the workers at the same time, come first when the processors are busy.
            lower_this_thread_priority(Background::bulk);
            for (const auto& path : paths) {
                if (cancel->load()) return;
                ExifSummary summary = read(path);
                if (!sender.send(ExifMessage{path, std::move(summary)})) return;
            }
        }));
}

}  // namespace tessaron
