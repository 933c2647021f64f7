#include "platform/yang/internal/jsonOutput.h"

#include <array>
#include <cstdint>

#include "platform/base/utf8.h"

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
      if (const base::Rune rune = base::DecodeRune(s.substr(i)); rune.valid) {
        i += rune.length;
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
