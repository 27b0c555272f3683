#pragma once
// The background reader that sends the summary of every photo of the open folder, in list order.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "info/exif_summary.h"
#include "common/channel.h"

namespace tessaron {

// One summary on the EXIF channel.
struct ExifMessage {
    std::string path;
    ExifSummary summary;
};

using ExifCancelFlag = std::shared_ptr<std::atomic<bool>>;

// The reader's thread. Letting go of the handle does not wait for the thread: a folder change
// sets the cancel flag and moves on, and the thread ends by itself at its next check.
class ExifReaderThread {
public:
    ExifReaderThread() = default;
    explicit ExifReaderThread(std::thread t) : thread_(std::move(t)) {}
    ExifReaderThread(ExifReaderThread&&) noexcept = default;
    ExifReaderThread& operator=(ExifReaderThread&& o) noexcept {
        if (this != &o) {
            release();
            thread_ = std::move(o.thread_);
        }
        return *this;
    }
    ~ExifReaderThread() { release(); }

    // Waits for the thread to end (tests and orderly shutdown).
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    bool running() const { return thread_.joinable(); }

private:
    void release() {
        if (thread_.joinable()) thread_.detach();
    }
    std::thread thread_;
};

// How one photo's summary is read: read_exif_summary, or a stand-in in tests.
using ExifReadFunction = std::function<ExifSummary(const std::string& path)>;

// Starts a thread that, for each path in order, stops when `cancel` is set, else reads the
// summary and sends it; it also stops once the receiving end is gone.
ExifReaderThread spawn_exif_reader(std::vector<std::string> paths, Sender<ExifMessage> sender,
                                   ExifCancelFlag cancel, ExifReadFunction read = read_exif_summary);

}  // namespace tessaron
