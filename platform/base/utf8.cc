#include "platform/base/utf8.h"

namespace base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The well-formed sequences by lead byte. Bounding the second byte is what
// rules out overlong forms (E0, F0), surrogates (ED) and values above
// U+10FFFF (F4); the later bytes are any continuation byte.
struct LeadRange {
  uint8_t first, last;
  uint8_t length;
  uint8_t low, high;  // the second byte's range
};
constexpr LeadRange kLeads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

}  // namespace

Rune DecodeRune(std::string_view s) {
  if (s.empty()) return {kReplacement, 0, false};
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
  constexpr Rune kInvalid{kReplacement, 1, false};
  for (const LeadRange& range : kLeads) {
    if (lead < range.first || lead > range.last) continue;
    if (s.size() < range.length || byte(1) < range.low || byte(1) > range.high) return kInvalid;
    char32_t value = lead & (0x7F >> range.length);
    for (uint8_t i = 1; i < range.length; ++i) {
      if ((byte(i) & 0xC0) != 0x80) return kInvalid;
      value = (value << 6) | (byte(i) & 0x3F);
    }
    return {value, range.length, true};
  }
  return kInvalid;
}

}  // namespace base
