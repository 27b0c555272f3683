#include "decoder/resample.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>
#include <vector>

#include "common/check.h"
#include "platform/thread_priority.h"

namespace tessaron::decoder {

namespace {

// Spare source rows in the ring when a helper thread computes the output rows.
constexpr uint32_t HELPER_SPARE_ROWS = 32;
// The helper, once it has caught up, sleeps until this many rows beyond the ones it needs have
// come: it computes faster than a decoder produces, and waking it for every row would cost more
// than the rows themselves. Below HELPER_SPARE_ROWS, so the caller never waits for it meanwhile.
constexpr uint32_t HELPER_BATCH_ROWS = 16;
static_assert(HELPER_BATCH_ROWS < HELPER_SPARE_ROWS);

// Arithmetic is single-precision float: ample for 8-bit values, and it maps onto the vector
// units of every target (the horizontal pass handles one pixel's channels as one 4-lane vector).
double triangle(double x) {
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double a = x * std::numbers::pi;
    return std::sin(a) / a;
}

double lanczos3(double x) { return std::fabs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

// For each output index: the first contributing source index and its weights.
struct AxisWeights {
    std::vector<uint32_t> first;
    std::vector<uint32_t> count;
    std::vector<uint32_t> offset;
    std::vector<float> weights;
};

AxisWeights axis_weights(uint32_t in, uint32_t out, ResampleFilter filter) {
    const double support_base = filter == ResampleFilter::Triangle ? 1.0 : 3.0;
    const double ratio = static_cast<double>(in) / out;
    const double sratio = std::max(ratio, 1.0);
    const double support = support_base * sratio;
    AxisWeights aw;
    aw.first.resize(out);
    aw.count.resize(out);
    aw.offset.resize(out);
    std::vector<double> w;
    std::vector<double> q;
    for (uint32_t i = 0; i < out; ++i) {
        const double center = (i + 0.5) * ratio;
        const int64_t left = std::clamp<int64_t>(static_cast<int64_t>(std::floor(center - support)), 0, int64_t{in} - 1);
        const int64_t right = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(center + support)), left + 1, int64_t{in});
        w.clear();
        double sum = 0;
        for (int64_t j = left; j < right; ++j) {
            const double x = (static_cast<double>(j) + 0.5 - center) / sratio;
            const double v = filter == ResampleFilter::Triangle ? triangle(x) : lanczos3(x);
            w.push_back(v);
            sum += v;
        }
        q.assign(w.size(), 0.0);
        if (sum == 0.0) {
            // Cannot happen for these kernels (the nearest source pixel always has weight), but a
            // nearest-neighbour pick keeps the output defined whatever the arithmetic does.
            const auto nearest = std::clamp<int64_t>(static_cast<int64_t>(center), left, right - 1);
            q[static_cast<size_t>(nearest - left)] = 1.0;
        } else {
            for (size_t k = 0; k < w.size(); ++k) q[k] = w[k] / sum;
        }
        // Zero weights at either end (the triangle's feet) cost time and change nothing.
        size_t lo = 0, hi = q.size();
        while (lo + 1 < hi && q[lo] == 0.0) ++lo;
        while (hi > lo + 1 && q[hi - 1] == 0.0) --hi;
        aw.first[i] = static_cast<uint32_t>(left + static_cast<int64_t>(lo));
        aw.count[i] = static_cast<uint32_t>(hi - lo);
        aw.offset[i] = static_cast<uint32_t>(aw.weights.size());
        aw.weights.insert(aw.weights.end(), q.begin() + static_cast<std::ptrdiff_t>(lo),
                          q.begin() + static_cast<std::ptrdiff_t>(hi));
    }
    return aw;
}

uint8_t to_byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

#if defined(__GNUC__) || defined(__clang__)
// Four floats in one vector register (SSE on x86-64, NEON on ARM64).
typedef float Lanes4 __attribute__((vector_size(16)));

Lanes4 load4(const float* p) {
    Lanes4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
#endif

// One output row from the vertically filtered source row. OUT is C, or 4 for RGB input written
// as RGBA. For three and four channels the taps run over 4-lane groups: with RGB the fourth lane
// reads the next pixel's red (the row carries one float of padding for the last pixel) and is
// dropped.
template <int C, int OUT>
void horizontal_row(const float* row, const AxisWeights& aw, uint32_t out_w, uint8_t* dst) {
    for (uint32_t x = 0; x < out_w; ++x) {
        const float* w = aw.weights.data() + aw.offset[x];
        const float* s = row + static_cast<size_t>(aw.first[x]) * C;
        const uint32_t n = aw.count[x];
        if constexpr (C == 1) {
            float acc = 0;
            for (uint32_t k = 0; k < n; ++k) acc += s[k] * w[k];
            dst[0] = to_byte(acc);
        } else {
#if defined(__GNUC__) || defined(__clang__)
            Lanes4 acc = {0, 0, 0, 0};
            for (uint32_t k = 0; k < n; ++k, s += C) acc += load4(s) * w[k];
#else
            float acc[4] = {};
            for (uint32_t k = 0; k < n; ++k, s += C)
                for (int c = 0; c < 4; ++c) acc[c] += s[c] * w[k];
#endif
            for (int c = 0; c < C; ++c) dst[c] = to_byte(acc[c]);
        }
        if constexpr (OUT > C) dst[C] = 255;
        dst += OUT;
    }
}

}  // namespace

// Vertical first: its inner loop runs along whole contiguous rows (and vectorises), and the
// slower horizontal pass then only sees as many rows as the output has. Source rows wait in a
// ring just long enough for the output rows whose windows they fall in.
//
// With a helper thread, the output rows are computed there while the caller goes on decoding:
// the caller waits only when the ring is full, the helper only when the rows it needs have not
// arrived. Each output row is computed by the same code either way, so both give the same bytes.
struct RowResampler::Impl {
    uint32_t src_w, src_h;
    uint8_t channels;
    bool add_alpha;
    AxisWeights wx, wy;
    size_t in_row;
    uint32_t ring_rows;
    std::vector<uint8_t> ring;  // ring_rows source rows
    std::vector<float> row;  // vertically filtered, plus one float of padding
    // The first source row that output row y or any later one reads: the rows before it may be
    // overwritten once y is the next row to emit.
    std::vector<uint32_t> first_from;
    uint32_t next_in = 0;   // index of the next source row
    uint32_t next_out = 0;  // index of the next output row
    DecodedImage out;

    // Helper thread; next_in, next_out and the flags are shared under `mutex` while it runs.
    std::thread helper;
    std::mutex mutex;
    std::condition_variable rows_came;   // the helper waits on it for source rows
    std::condition_variable rows_freed;  // the caller waits on it for a free ring slot
    bool helper_waiting = false;
    uint32_t helper_wants = 0;  // while waiting: the source row it waits for
    bool caller_waiting = false;
    bool stopping = false;

    uint32_t last_row_of(uint32_t y) const { return wy.first[y] + wy.count[y] - 1; }

    void emit_row(uint32_t y, std::vector<float>& buffer) {
        const float* w = wy.weights.data() + wy.offset[y];
        float* a = buffer.data();
        // The first tap sets the row, the others add to it (no separate clearing pass).
        const uint8_t* s0 = ring.data() + (wy.first[y] % ring_rows) * in_row;
        for (size_t i = 0; i < in_row; ++i) a[i] = s0[i] * w[0];
        for (uint32_t k = 1; k < wy.count[y]; ++k) {
            const uint8_t* s = ring.data() + ((wy.first[y] + k) % ring_rows) * in_row;
            const float wk = w[k];
            for (size_t i = 0; i < in_row; ++i) a[i] += s[i] * wk;
        }
        uint8_t* dst = out.pixels.data() + static_cast<size_t>(y) * out.row_bytes();
        switch (channels) {
            case 1: horizontal_row<1, 1>(a, wx, out.width, dst); break;
            case 3:
                if (add_alpha)
                    horizontal_row<3, 4>(a, wx, out.width, dst);
                else
                    horizontal_row<3, 3>(a, wx, out.width, dst);
                break;
            default: horizontal_row<4, 4>(a, wx, out.width, dst); break;
        }
    }

    // Whether source row r may be written now: the slot it takes held row r - ring_rows, which
    // no output row still to be emitted may need.
    bool slot_free(uint32_t r) const { return next_out == out.height || r < first_from[next_out] + ring_rows; }

    void run_helper() {
        lower_this_thread_priority(Background::shown);
        std::vector<float> buffer(row.size());
        for (uint32_t y = 0; y < out.height; ++y) {
            {
                std::unique_lock lock(mutex);
                if (!stopping && next_in <= last_row_of(y)) {
                    helper_wants = std::min(last_row_of(y) + HELPER_BATCH_ROWS, src_h - 1);
                    helper_waiting = true;
                    while (!stopping && next_in <= helper_wants) rows_came.wait(lock);
                    helper_waiting = false;
                }
                if (stopping) return;
            }
            // Rows first_from[y] .. last_row_of(y) stay in the ring until next_out passes y.
            emit_row(y, buffer);
            std::lock_guard lock(mutex);
            next_out = y + 1;
            if (caller_waiting) rows_freed.notify_one();
        }
    }
};

RowResampler::RowResampler(uint32_t src_width, uint32_t src_height, uint8_t channels, uint32_t width, uint32_t height,
                           ResampleFilter filter, bool add_alpha, bool helper_thread)
    : impl_(std::make_unique<Impl>()) {
    check(width > 0 && height > 0 && src_width > 0 && src_height > 0, "resize to or from an empty image");
    check(channels == 1 || channels == 3 || channels == 4, "resize of an image with an unsupported channel count");
    Impl& m = *impl_;
    m.src_w = src_width;
    m.src_h = src_height;
    m.channels = channels;
    m.add_alpha = add_alpha && channels == 3;
    m.wx = axis_weights(src_width, width, filter);
    m.wy = axis_weights(src_height, height, filter);
    m.in_row = static_cast<size_t>(src_width) * channels;
    m.first_from.resize(height);
    uint32_t lowest = std::numeric_limits<uint32_t>::max();
    for (uint32_t y = height; y-- > 0;) m.first_from[y] = lowest = std::min(lowest, m.wy.first[y]);
    // An output row is emitted once the last source row of its window (and of every window
    // before it) has arrived; the ring must still hold the first source row of it and of every
    // later window then. Windows do not always move monotonically (a Lanczos window that lands
    // exactly on the grid is trimmed to a single row), so the depth is measured rather than
    // taken as the widest window.
    m.ring_rows = 1;
    uint32_t last_needed = 0;
    for (uint32_t y = 0; y < height; ++y) {
        last_needed = std::max(last_needed, m.last_row_of(y));
        m.ring_rows = std::max(m.ring_rows, last_needed - m.first_from[y] + 1);
    }
    // With a helper, spare rows let the decoder run ahead while an output row is computed (a
    // JPEG decoder hands over its rows in bursts of up to 16).
    if (helper_thread) m.ring_rows = std::min(m.ring_rows + HELPER_SPARE_ROWS, src_height);
    m.ring.resize(m.ring_rows * m.in_row);
    m.row.resize(m.in_row + 1);
    m.out.width = width;
    m.out.height = height;
    m.out.channels = m.add_alpha ? 4 : channels;
    m.out.pixels.resize(m.out.row_bytes() * height);
    if (helper_thread) {
        try {
            m.helper = std::thread([&m] { m.run_helper(); });
        } catch (const std::system_error&) {
            // No thread to be had: the rows are resampled on the caller's thread as they come.
        }
    }
}

RowResampler::~RowResampler() {
    Impl& m = *impl_;
    if (!m.helper.joinable()) return;
    {
        std::lock_guard lock(m.mutex);
        m.stopping = true;
    }
    m.rows_came.notify_one();
    m.helper.join();
}

uint8_t* RowResampler::next_row() {
    Impl& m = *impl_;
    check(m.next_in < m.src_h, "more source rows than the image has");
    if (m.helper.joinable()) {
        std::unique_lock lock(m.mutex);
        while (!m.slot_free(m.next_in)) {
            m.caller_waiting = true;
            m.rows_freed.wait(lock);
            m.caller_waiting = false;
        }
    }
    return m.ring.data() + (m.next_in % m.ring_rows) * m.in_row;
}

void RowResampler::commit_row() {
    Impl& m = *impl_;
    if (m.helper.joinable()) {
        std::lock_guard lock(m.mutex);
        ++m.next_in;
        if (m.helper_waiting && m.next_in > m.helper_wants) m.rows_came.notify_one();
        return;
    }
    const uint32_t r = m.next_in++;
    // Every output row whose window ends with this source row is complete now.
    while (m.next_out < m.out.height && m.last_row_of(m.next_out) <= r) m.emit_row(m.next_out++, m.row);
}

void RowResampler::push_row(const uint8_t* row) {
    std::memcpy(next_row(), row, impl_->in_row);
    commit_row();
}

DecodedImage RowResampler::finish() {
    Impl& m = *impl_;
    check(m.next_in == m.src_h, "resampling finished before the last source row");
    if (m.helper.joinable()) m.helper.join();  // it ends after the last output row
    check(m.next_out == m.out.height, "resampling finished before the last output row");
    return std::move(m.out);
}

ImageSize fit_within(uint32_t width, uint32_t height, uint32_t max_side) {
    if (std::max(width, height) <= max_side) return {width, height};
    const double ratio = std::min(static_cast<double>(max_side) / width, static_cast<double>(max_side) / height);
    constexpr double cap = std::numeric_limits<uint32_t>::max();
    double w = std::max(1.0, std::round(width * ratio));
    double h = std::max(1.0, std::round(height * ratio));
    // Only reachable when enlarging, which this rule never does; kept so the rule is total.
    if (w > cap) {
        h = std::max(1.0, std::round(height * (cap / width)));
        w = cap;
    } else if (h > cap) {
        w = std::max(1.0, std::round(width * (cap / height)));
        h = cap;
    }
    return {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
}

DecodedImage resize(const DecodedImage& src, uint32_t width, uint32_t height, ResampleFilter filter, bool add_alpha) {
    check(src.pixels.size() == src.row_bytes() * src.height, "resize of an inconsistent image");
    RowResampler resampler(src.width, src.height, src.channels, width, height, filter, add_alpha);
    for (uint32_t y = 0; y < src.height; ++y) resampler.push_row(src.pixels.data() + y * src.row_bytes());
    return resampler.finish();
}

}  // namespace tessaron::decoder
