#pragma once
// SipHash (Aumasson and Bernstein) with a configurable number of compression and finalisation
// rounds. The thumbnail cache names its files with SipHash-1-3 and zero keys.
#include <cstdint>
#include <span>

namespace tessaron::decoder {

template <int CompressionRounds, int FinalRounds>
uint64_t siphash(uint64_t k0, uint64_t k1, std::span<const uint8_t> data);

inline uint64_t siphash13(uint64_t k0, uint64_t k1, std::span<const uint8_t> data) { return siphash<1, 3>(k0, k1, data); }
inline uint64_t siphash24(uint64_t k0, uint64_t k1, std::span<const uint8_t> data) { return siphash<2, 4>(k0, k1, data); }

}  // namespace tessaron::decoder
