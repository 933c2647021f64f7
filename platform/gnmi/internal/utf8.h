#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace gnmi {

// Whether text from its first byte above ASCII on is well-formed UTF-8.
bool ValidUtf8From(std::string_view text);

// Whether text is well-formed UTF-8, as protobuf demands of string fields: no
// overlong forms, no surrogates, nothing beyond U+10FFFF. Names and values are
// short and mostly ASCII, so that case stays inline.
inline bool ValidUtf8(std::string_view text) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  const char* at = text.data();
  const size_t size = text.size();
  uint64_t word;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::memcpy(&word, at + i, 8);
    if (word & kHighBits) return ValidUtf8From(text.substr(i));
  }
  // The rest as one word that overlaps bytes already checked.
  if (size >= 8) {
    std::memcpy(&word, at + size - 8, 8);
    return (word & kHighBits) == 0 || ValidUtf8From(text.substr(size - 8));
  }
  for (; i < size; ++i) {
    if (static_cast<unsigned char>(at[i]) >= 0x80) return ValidUtf8From(text.substr(i));
  }
  return true;
}

}  // namespace gnmi
