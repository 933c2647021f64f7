#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/utf8.h"

namespace base {

// How a JSON string writes backspace and form feed: as \u0008 and \u000c, or
// by the short forms \b and \f that RFC 8259 allows as well.
enum class BackspaceFormFeed : bool { kUnicode, kShort };

// Writes text as a JSON string (RFC 8259), piece by piece through
// write(std::string_view): quotes and backslashes escaped, control characters
// as \u00XX (\n, \r, \t and, with kShort, \b and \f by their short forms),
// each byte that is not part of a UTF-8 sequence replaced by U+FFFD, so the
// result is always valid JSON and valid UTF-8. Runs that need no escape come
// as one piece. Inline, as encoders call it for every string they write.
template <typename Write>
void WriteJsonString(std::string_view text, BackspaceFormFeed style, Write&& write);

// Appends text to out as WriteJsonString writes it, backspace and form feed
// as \u0008 and \u000c.
void AppendJsonString(std::string& out, std::string_view text);

namespace detail {

// What a JSON string holds for each byte that does not stand as it is: its
// escape, or U+FFFD for a byte of 0x80 and above that is not part of a UTF-8
// sequence.
using EscapeTable = std::array<std::string_view, 256>;
constexpr EscapeTable MakeEscapes(BackspaceFormFeed style) {
  constexpr std::string_view kControl[32] = {
      "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
      "\\u0008", "\\t",     "\\n",     "\\u000b", "\\u000c", "\\r",     "\\u000e", "\\u000f",
      "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
      "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
  EscapeTable table{};
  for (int c = 0; c < 32; ++c) table[c] = kControl[c];
  if (style == BackspaceFormFeed::kShort) {
    table['\b'] = "\\b";
    table['\f'] = "\\f";
  }
  table['"'] = "\\\"";
  table['\\'] = "\\\\";
  for (int c = 0x80; c < 0x100; ++c) table[c] = "\xEF\xBF\xBD";
  return table;
}
inline constexpr EscapeTable kUnicodeEscapes = MakeEscapes(BackspaceFormFeed::kUnicode);
inline constexpr EscapeTable kShortEscapes = MakeEscapes(BackspaceFormFeed::kShort);

// Whether none of the eight bytes of word needs a second look: no control
// character, quote, backslash or non-ASCII byte (the usual bit tricks for a
// byte below n and a byte equal to c; exact when asking for any byte).
inline bool PlainWord(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHigh = 0x8080808080808080;
  const uint64_t quote = word ^ (kOnes * '"');
  const uint64_t backslash = word ^ (kOnes * '\\');
  const uint64_t control = (word - kOnes * 0x20) & ~word;
  return ((control | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | word) & kHigh) == 0;
}

}  // namespace detail

// ASCII is taken eight bytes at a time, the rest byte by byte.
template <typename Write>
void WriteJsonString(std::string_view text, BackspaceFormFeed style, Write&& write) {
  const detail::EscapeTable& escapes =
      style == BackspaceFormFeed::kShort ? detail::kShortEscapes : detail::kUnicodeEscapes;
  write(std::string_view("\""));
  size_t plain = 0;  // start of the bytes not yet written
  for (size_t at = 0; at < text.size();) {
    if (at + 8 <= text.size()) {
      uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      if (detail::PlainWord(word)) {
        at += 8;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      if (const Rune rune = DecodeRune(text.substr(at)); rune.valid) {
        at += rune.length;
        continue;
      }
    } else if (escapes[byte].empty()) {
      ++at;
      continue;
    }
    if (at > plain) write(text.substr(plain, at - plain));
    write(escapes[byte]);
    plain = ++at;
  }
  if (text.size() > plain) write(text.substr(plain));
  write(std::string_view("\""));
}

}  // namespace base
