#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base {

// One UTF-8 sequence as DecodeRune read it; small enough to come back in a
// register.
struct Rune {
  char32_t value;  // U+FFFD when not valid
  uint8_t length;  // bytes taken: 1 when not valid, 0 only for empty input
  bool valid;
};

// DecodeRune reads the UTF-8 sequence at the start of s. Overlong forms,
// surrogates, values above U+10FFFF, truncated sequences and stray
// continuation bytes are not valid; the result then takes a single byte, so
// a caller that steps by length treats each bad byte on its own. Never fails.
Rune DecodeRune(std::string_view s);

// The code points of UTF-8 text, counted by the bytes that begin one: the
// characters of YANG's lengths, the columns of a terminal.
inline size_t CountCodePoints(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace base
