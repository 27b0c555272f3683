#pragma once
// The export's decode and encode side by side, the way a `djpeg | cjpeg` pipeline runs them: the
// decoder hands its rows over as it produces them, and the export never holds the full-size
// picture. At the original size the rows go through a small bounded queue to an encoder on a
// second thread; to a smaller size they go to a Lanczos-3 row resampler whose output rows are
// computed on a second thread, and the small result is encoded at the end. Either way the file is
// byte for byte the one the whole-picture path writes.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"
#include "decoder/jpeg_codec.h"
#include "decoder/resample.h"

namespace tessaron {

// Rows handed from one producer thread to one consumer thread through a ring of a few rows.
class RowQueue {
public:
    RowQueue(size_t row_bytes, size_t capacity_rows);

    // Producer: where the next row goes (waits while the ring is full), then commit(). Once the
    // consumer has stopped, a scratch row that nobody reads.
    uint8_t* slot();
    void commit();
    // Producer: no more rows (all of them, or the decode stopped).
    void close();

    // Consumer: the next row, valid until the next call; null once the queue is closed and empty.
    const uint8_t* next();
    // Consumer: it reads no more rows; the producer is never kept waiting after this.
    void stop_reading();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> ring_;
    std::vector<uint8_t> scratch_;
    size_t row_bytes_;
    size_t capacity_;
    uint64_t committed_ = 0;  // rows the producer has finished
    uint64_t released_ = 0;   // rows the consumer is done with
    bool holding_ = false;    // the consumer holds row `released_`
    bool closed_ = false;
    bool reader_gone_ = false;
};

class ExportSink final : public decoder::RowSink {
public:
    // long_side 0: the original size.
    ExportSink(uint32_t long_side, int quality);
    ~ExportSink() override;
    ExportSink(const ExportSink&) = delete;
    ExportSink& operator=(const ExportSink&) = delete;

    // The exported size, in place of the one long_side gives for the picture begin() gets: a
    // picture decoded at a reduced DCT scale still comes out at the size of the full-size one.
    void set_output_size(decoder::ImageSize size) { output_size_ = size; }

    // Takes upright RGB pictures only; a turned or grey one goes the whole-picture way.
    bool begin(uint32_t width, uint32_t height, uint8_t channels,
               std::optional<decoder::Orientation> orientation) override;
    uint8_t* next_row() override;
    void commit_row() override;

    // Once the decode has given every row: the encoded file.
    Result<std::string> finish();

private:
    void stop_encoder();

    uint32_t long_side_;
    int quality_;
    std::optional<decoder::ImageSize> output_size_;
    std::unique_ptr<RowQueue> queue_;                   // original size
    std::thread encoder_;
    Result<std::string> encoded_ = make_error("");
    std::unique_ptr<decoder::RowResampler> resampler_;  // smaller size
};

}  // namespace tessaron
