#include "platform/yang/internal/jsonOutput.h"

#include <array>
#include <cstdint>

namespace yang {

namespace {

// The escape of each byte in a JSON string; empty for bytes written as they are.
using EscapeTable = std::array<std::string_view, 256>;
constexpr EscapeTable makeEscapes() {
  constexpr std::string_view kControl[32] = {
      "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
      "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
      "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
      "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
  EscapeTable table{};
  for (int c = 0; c < 32; ++c) table[c] = kControl[c];
  table['"'] = "\\\"";
  table['\\'] = "\\\\";
  return table;
}
constexpr EscapeTable kEscapes = makeEscapes();

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at the start of s, or 0 (RFC 3629:
// no overlong forms, no surrogates, nothing above U+10FFFF).
size_t utf8Length(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const auto continuation = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return continuation(1) ? 2 : 0;
  if (lead < 0xF0) {
    if (!continuation(1) || !continuation(2)) return 0;
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0)) return 0;
    return 3;
  }
  if (lead < 0xF5) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90)) return 0;
    return 4;
  }
  return 0;
}

// Whether none of the eight bytes of word needs a second look: no control
// character, quote, backslash or non-ASCII byte (the usual bit tricks for a
// byte below n and a byte equal to c; exact when asking for any byte).
bool plainWord(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHigh = 0x8080808080808080;
  const uint64_t quote = word ^ (kOnes * '"');
  const uint64_t backslash = word ^ (kOnes * '\\');
  const uint64_t control = (word - kOnes * 0x20) & ~word;
  return ((control | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | word) & kHigh) == 0;
}

}  // namespace

// ASCII runs are copied in bulk, the rest looked at byte by byte.
void AppendJsonString(Output& out, std::string_view s) {
  out.put('"');
  const char* const data = s.data();
  const size_t size = s.size();
  size_t plain = 0;  // start of the bytes not yet written
  for (size_t i = 0; i < size;) {
    if (i + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, data + i, 8);
      if (plainWord(word)) {
        i += 8;
        continue;
      }
    }
    const auto byte = static_cast<uint8_t>(data[i]);
    if (byte >= 0x80) {
      if (const size_t length = utf8Length(s.substr(i)); length != 0) {
        i += length;
        continue;
      }
      out.put(s.substr(plain, i - plain));
      out.put(kReplacement);
      plain = ++i;
      continue;
    }
    if (const std::string_view escape = kEscapes[byte]; !escape.empty()) {
      out.put(s.substr(plain, i - plain));
      out.put(escape);
      plain = i + 1;
    }
    ++i;
  }
  out.put(s.substr(plain));
  out.put('"');
}

}  // namespace yang
