/*
 * Computes a keyed 64-bit hash by absorbing 8-byte blocks into four state words, C rounds per
 * block, then running D closing rounds and folding the words together.
 */
#include "decoder/siphash.h"

#include <bit>

namespace tessaron::decoder {

namespace {

struct State {
    uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
};

uint64_t load_le64(const uint8_t* p) {
    uint64_t v = 0;
    // Going from the highest byte down gives the same value on any host byte order: 01 02 followed
    // by zeros loads as 0x0201.
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

template <int C, int D>
uint64_t siphash(uint64_t k0, uint64_t k1, std::span<const uint8_t> data) {
    State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
            k1 ^ 0x7465646279746573ULL};
    const size_t n = data.size();
    const size_t whole = n - n % 8;
    for (size_t i = 0; i < whole; i += 8) {
        const uint64_t m = load_le64(data.data() + i);
        s.v3 ^= m;
        for (int r = 0; r < C; ++r) s.round();
        s.v0 ^= m;
    }
    // Last block: the remaining bytes, little-endian, with the length's low byte on top.
    uint64_t last = static_cast<uint64_t>(n & 0xFF) << 56;
    // Eleven bytes leave three, at shifts 0, 8 and 16, under a top byte of 11. At most seven
    // remain, so the length byte stays untouched.
    for (size_t i = whole; i < n; ++i) last |= static_cast<uint64_t>(data[i]) << (8 * (i - whole));
    s.v3 ^= last;
    for (int r = 0; r < C; ++r) s.round();
    s.v0 ^= last;
    s.v2 ^= 0xFF;
    for (int r = 0; r < D; ++r) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// The template body is visible only here, so each round pair used elsewhere needs its own
// instantiation.
template uint64_t siphash<1, 3>(uint64_t, uint64_t, std::span<const uint8_t>);
template uint64_t siphash<2, 4>(uint64_t, uint64_t, std::span<const uint8_t>);

}  // namespace tessaron::decoder
