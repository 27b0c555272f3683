/*
 * Pins both SipHash variants to known 64-bit results by hashing counting-byte messages of several
 * lengths under one fixed key.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "decoder/siphash.h"

namespace {

using tessaron::decoder::siphash13;
using tessaron::decoder::siphash24;

constexpr uint64_t K0 = 0x0706050403020100ULL;  // key bytes 00 01 … 0f, little-endian
constexpr uint64_t K1 = 0x0f0e0d0c0b0a0908ULL;

// Byte i holds i modulo 256, so 3 gives 00 01 02; 0 gives an empty vector, the empty-message case.
std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> m(n);
    std::iota(m.begin(), m.end(), uint8_t{0});
    return m;
}

TEST(SipHash, ReferenceVectors24) {
    // From the reference implementation's vectors (message 00 01 02 …, key 00 … 0f).
    const std::pair<size_t, uint64_t> vectors[] = {
        {0, 0x726fdb47dd0e0e31ULL}, {1, 0x74f839c593dc67fdULL},  {2, 0x0d6c8009d9a94f5aULL},
        {3, 0x85676696d7fb7e2dULL}, {7, 0xab0200f58b01d137ULL},  {8, 0x93f5f5799a932462ULL},
        {15, 0xa129ca6149be45e5ULL}, {63, 0x958a324ceb064572ULL},
    };
    // EXPECT lets the loop go on after a mismatch, and the printed length tells which row failed.
    for (const auto& [n, want] : vectors) EXPECT_EQ(siphash24(K0, K1, counting(n)), want) << n << " bytes";
}

// Lengths sit around SipHash's 8-byte blocks: 7 bytes plus the length byte fill the final block,
// while 8 leave it only the length.
TEST(SipHash, Vectors13) {
    // SipHash-1-3 with the same messages and key (computed with OpenSSL's SIPHASH, c=1, d=3).
    const std::pair<size_t, uint64_t> vectors[] = {
        {0, 0xabac0158050fc4dcULL}, {1, 0xc9f49bf37d57ca93ULL},  {7, 0xd3927d989bb11140ULL},
        {8, 0x369095118d299a8eULL}, {15, 0xd320d86d2a519956ULL}, {16, 0xcc4fdd1a7d908b66ULL},
        {63, 0x9d199062b7bbb3a8ULL},
    };
    for (const auto& [n, want] : vectors) EXPECT_EQ(siphash13(K0, K1, counting(n)), want) << n << " bytes";
}

}  // namespace
