#include "platform/base/quote.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "platform/base/internal/unicodeNonPrintable.h"
#include "platform/base/utf8.h"

namespace base {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool isPrintable(char32_t c) {
  // ASCII, most of every text, without the search; the table agrees.
  if (c < 0x80) return c >= 0x20 && c < 0x7F;
  const auto* it = std::upper_bound(std::begin(kNonPrintable), std::end(kNonPrintable), c,
                                    [](char32_t v, const auto& range) { return v < range.first; });
  return it == std::begin(kNonPrintable) || c > std::prev(it)->second;
}

void appendHex(std::string& out, char prefix, uint32_t value, int digits) {
  out += '\\';
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

constexpr std::pair<char, char> kNamedEscapes[] = {
    {'\a', 'a'}, {'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}, {'\v', 'v'},
};

void appendEscaped(std::string& out, char32_t c) {
  for (const auto& [raw, name] : kNamedEscapes) {
    if (c == static_cast<char32_t>(raw)) {
      out += '\\';
      out += name;
      return;
    }
  }
  if (c < 0x20 || c == 0x7F) {
    appendHex(out, 'x', c, 2);
  } else if (c < 0x10000) {
    appendHex(out, 'u', c, 4);
  } else {
    appendHex(out, 'U', c, 8);
  }
}

// appendText writes s with the non-printable characters escaped, and the
// double quote and backslash too when they need to be told from the escapes.
void appendText(std::string& out, std::string_view s, bool escapeQuoting) {
  while (!s.empty()) {
    // Most text is ASCII, which needs no call into the decoder.
    const auto lead = static_cast<uint8_t>(s[0]);
    const Rune rune = lead < 0x80 ? Rune{lead, 1, true} : DecodeRune(s);
    const char32_t c = rune.value;
    if (!rune.valid) {
      appendHex(out, 'x', static_cast<uint8_t>(s[0]), 2);
    } else if (escapeQuoting && (c == '"' || c == '\\')) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (isPrintable(c)) {
      out.append(s.substr(0, rune.length));
    } else {
      appendEscaped(out, c);
    }
    s.remove_prefix(rune.length);
  }
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  appendText(out, s, true);
  out += '"';
  return out;
}

std::string EscapeNonPrintable(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendText(out, s, false);
  return out;
}

}  // namespace base
