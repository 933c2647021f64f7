#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace yang {

// SipHash with C compression and D finalisation rounds over bytes, under the
// 128-bit key (k0, k1), as its authors define it (little-endian words).
template <int C, int D>
uint64_t SipHash(uint64_t k0, uint64_t k1, std::string_view bytes) {
  uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
  uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
  uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
  uint64_t v3 = k1 ^ 0x7465646279746573ULL;
  auto rounds = [&](int n) {
    for (int i = 0; i < n; ++i) {
      v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
      v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
      v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
      v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
    }
  };
  auto word = [](const char* at, size_t n) {
    uint64_t m = 0;
    std::memcpy(&m, at, n);
    if constexpr (std::endian::native == std::endian::big) m = __builtin_bswap64(m);
    return m;
  };
  const size_t whole = bytes.size() & ~size_t{7};
  for (size_t at = 0; at < whole; at += 8) {
    const uint64_t m = word(bytes.data() + at, 8);
    v3 ^= m;
    rounds(C);
    v0 ^= m;
  }
  const uint64_t last = word(bytes.data() + whole, bytes.size() - whole) | (uint64_t{bytes.size()} << 56);
  v3 ^= last;
  rounds(C);
  v0 ^= last;
  v2 ^= 0xff;
  rounds(D);
  return v0 ^ v1 ^ v2 ^ v3;
}

// The hash of a list key's bytes under a key drawn at random once per process:
// keys come from devices, and a fixed hash would let one answer with crafted
// names turn every lookup into a walk over the whole list.
uint64_t KeyHash(std::string_view bytes);

}  // namespace yang
