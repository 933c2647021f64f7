#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace yang {

// A text key's order: compares as std::string does (bytes as unsigned chars,
// then length), but inline and a word at a time. Member names share long
// prefixes ("Ethernet1234"), and sorting a list of 100,000 members makes some
// 1.7 million comparisons.
struct TextKey {
  // <0, 0 or >0 as a sorts before, with or after b.
  static int Compare(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    size_t at = 0;
    for (; at + 8 <= common; at += 8) {
      if (int order = compareWords(a.data() + at, b.data() + at)) return order;
    }
    // The last bytes as one word that overlaps the ones already equal.
    if (common >= 8 && at != common) {
      if (int order = compareWords(a.data() + common - 8, b.data() + common - 8)) return order;
    } else {
      for (; at < common; ++at) {
        if (a[at] != b[at]) return static_cast<unsigned char>(a[at]) < static_cast<unsigned char>(b[at]) ? -1 : 1;
      }
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  }

 private:
  static int compareWords(const char* a, const char* b) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x == y) return 0;
    if constexpr (std::endian::native == std::endian::little) {
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    }
    return x < y ? -1 : 1;
  }
};

}  // namespace yang
