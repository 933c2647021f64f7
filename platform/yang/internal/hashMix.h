#pragma once

// The multiply-xorshift steps of the library's own hashes over texts: each
// hash picks the words that tell its texts apart, and folds them in with these.

#include <cstdint>

namespace yang {

inline constexpr uint64_t kHashSeed = 0x9E3779B97F4A7C15ull;

// hash with word folded in.
constexpr uint64_t HashMix(uint64_t hash, uint64_t word) { return (hash ^ word) * 0xBF58476D1CE4E5B9ull; }

// The last step, which brings the high bits down to where tables take their slot.
constexpr uint64_t HashFinish(uint64_t hash) { return hash ^ hash >> 29; }

}  // namespace yang
