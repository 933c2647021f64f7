#include "platform/gnmi/internal/utf8.h"

#include <cstdint>

namespace gnmi {

namespace {

bool continuation(uint8_t byte) { return (byte & 0xc0) == 0x80; }

// The well-formed sequences of RFC 3629, section 4, from their first byte on.
bool validFrom(const uint8_t* at, const uint8_t* end) {
  while (at < end) {
    const uint8_t lead = *at;
    if (lead < 0x80) {
      ++at;
      continue;
    }
    size_t length;
    uint8_t low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    if (static_cast<size_t>(end - at) < length || at[1] < low || at[1] > high) return false;
    for (size_t i = 2; i < length; ++i) {
      if (!continuation(at[i])) return false;
    }
    at += length;
  }
  return true;
}

}  // namespace

bool ValidUtf8From(std::string_view text) {
  const auto* at = reinterpret_cast<const uint8_t*>(text.data());
  return validFrom(at, at + text.size());
}

}  // namespace gnmi
