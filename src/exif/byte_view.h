#pragma once
// Bounds-checked reads from a window of the parsed buffer. Every check goes through `has`, which
// also records how far the parse tried to look (see ParseReach), so that a result obtained from a
// prefix of a file can be trusted to match the result from a longer prefix.
#include <cstdint>
#include <span>

#include "exif/exif_reader.h"

namespace tessaron::exif::detail {

class ByteView {
public:
    // `base` is the position of `bytes[0]` in the whole buffer the reach is measured against.
    ByteView(std::span<const uint8_t> bytes, uint64_t base, ParseReach& reach)
        : bytes_(bytes), base_(base), reach_(&reach) {}

    uint64_t size() const { return bytes_.size(); }
    uint64_t base() const { return base_; }
    std::span<const uint8_t> bytes() const { return bytes_; }
    ParseReach& reach() const { return *reach_; }

    // True when [offset, offset + length) lies inside the view.
    bool has(uint64_t offset, uint64_t length) const {
        if (offset > UINT64_MAX - length) {
            reach_->wanted_end = UINT64_MAX;
            return false;
        }
        const uint64_t end = offset + length;
        const uint64_t absolute_end = end > UINT64_MAX - base_ ? UINT64_MAX : base_ + end;
        if (absolute_end > reach_->wanted_end) reach_->wanted_end = absolute_end;
        return end <= bytes_.size();
    }

    // Unchecked reads: callers check with `has` first.
    uint8_t u8(uint64_t offset) const { return bytes_[offset]; }
    uint16_t u16(uint64_t offset, bool big) const {
        const uint8_t a = bytes_[offset], b = bytes_[offset + 1];
        return big ? uint16_t(a << 8 | b) : uint16_t(b << 8 | a);
    }
    uint32_t u32(uint64_t offset, bool big) const {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint32_t byte = bytes_[offset + (big ? i : 3 - i)];
            v = v << 8 | byte;
        }
        return v;
    }
    uint64_t u64be(uint64_t offset) const {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = v << 8 | bytes_[offset + i];
        return v;
    }

    // The sub-window [offset, offset + length), cut at the view's end. The cut itself is not
    // recorded as a wanted read: a read inside the sub-window that falls past a cut made by the
    // buffer's end records its own end, which then lies beyond the buffer.
    ByteView sub(uint64_t offset, uint64_t length) const {
        const uint64_t start = offset < bytes_.size() ? offset : bytes_.size();
        const uint64_t avail = bytes_.size() - start;
        const uint64_t len = length < avail ? length : avail;
        return ByteView(bytes_.subspan(start, len), base_ + start, *reach_);
    }

private:
    std::span<const uint8_t> bytes_;
    uint64_t base_;
    ParseReach* reach_;
};

}  // namespace tessaron::exif::detail
