/*
 * Carries rows from a decoder to the JPEG encoder, by one of two routes that begin() picks. At an
 * unchanged size, next_row() and commit_row() fill a ring in RowQueue while a second thread
 * encodes from it; otherwise the rows go to a resampler and finish() encodes its result. begin()
 * must have returned true before rows are given, since next_row() uses the queue without a check.
 * RowQueue's counters and flags are guarded by one mutex, but the row bytes are written and read
 * outside it, each side in a slot the counters reserve for it.
 */
#include "transfer/export_stream.h"

#include <algorithm>
#include <system_error>

#include "transfer/export.h"

namespace tessaron {

namespace {

// Rows in flight between the decoder and the encoder: enough that neither waits on the other's
// every row (the encoder takes 8 rows at a time), small enough to stay in the caches.
constexpr size_t QUEUE_ROWS = 64;

}  // namespace

RowQueue::RowQueue(size_t row_bytes, size_t capacity_rows)
    : ring_(row_bytes * capacity_rows), scratch_(row_bytes), row_bytes_(row_bytes), capacity_(capacity_rows) {}

uint8_t* RowQueue::slot() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return reader_gone_ || committed_ - released_ < capacity_; });
    if (reader_gone_) return scratch_.data();
    // committed_ keeps counting and only the index wraps: at capacity 64, row 70 goes to place 6.
    return ring_.data() + (committed_ % capacity_) * row_bytes_;
}

void RowQueue::commit() {
    {
        std::lock_guard lock(mutex_);
        if (reader_gone_) return;
        ++committed_;
    }
    changed_.notify_all();
}

void RowQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

const uint8_t* RowQueue::next() {
    std::unique_lock lock(mutex_);
    // The row given out last is released only now, so the producer cannot overwrite it while the
    // consumer reads it.
    if (holding_) {
        ++released_;
        holding_ = false;
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return closed_ || committed_ > released_; });
    if (committed_ == released_) return nullptr;
    holding_ = true;
    return ring_.data() + (released_ % capacity_) * row_bytes_;
}

void RowQueue::stop_reading() {
    {
        std::lock_guard lock(mutex_);
        reader_gone_ = true;
    }
    changed_.notify_all();
}

ExportSink::ExportSink(uint32_t long_side, int quality) : long_side_(long_side), quality_(quality) {}

ExportSink::~ExportSink() { stop_encoder(); }

void ExportSink::stop_encoder() {
    // Closing first is what lets join() return: an encoder waiting in next() would otherwise sleep
    // on.
    if (queue_) queue_->close();
    if (encoder_.joinable()) encoder_.join();
}

bool ExportSink::begin(uint32_t width, uint32_t height, uint8_t channels,
                       std::optional<decoder::Orientation> orientation) {
    if (channels != 3 || (orientation && *orientation != decoder::Orientation::Normal)) return false;
    const decoder::ImageSize size = output_size_ ? *output_size_ : export_size(width, height, long_side_);
    if (size.width != width || size.height != height) {
        resampler_ = std::make_unique<decoder::RowResampler>(width, height, 3, size.width, size.height,
                                                             decoder::ResampleFilter::Lanczos3, false, true);
        return true;
    }
    queue_ = std::make_unique<RowQueue>(size_t{width} * 3, std::min<size_t>(QUEUE_ROWS, height));
    try {
        encoder_ = std::thread([this, width, height] {
            encoded_ = encode_export_jpeg_rows(width, height, quality_, [this] { return queue_->next(); });
            // If the encoder ends early, a producer waiting on a full ring is freed and goes on
            // into the scratch row.
            queue_->stop_reading();
        });
    } catch (const std::system_error&) {
        // No second thread: the whole-picture way, on this one.
        queue_.reset();
        return false;
    }
    return true;
}

uint8_t* ExportSink::next_row() { return resampler_ ? resampler_->next_row() : queue_->slot(); }

void ExportSink::commit_row() {
    if (resampler_)
        resampler_->commit_row();
    else
        queue_->commit();
}

Result<std::string> ExportSink::finish() {
    if (resampler_) {
        const decoder::DecodedImage image = resampler_->finish();
        resampler_.reset();
        return encode_export_jpeg(image, quality_);
    }
    if (!queue_) return make_error("no picture was given to the export");
    // The join also makes encoded_, written by the encoder thread, ready to read here.
    stop_encoder();
    return std::move(encoded_);
}

}  // namespace tessaron
