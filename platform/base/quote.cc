#include "platform/base/quote.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "platform/base/utf8.h"

namespace base {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Non-printable code points above U+007F, sorted, inclusive ranges: the
// categories Cc, Cf, Co, Zl, Zp, Zs (less U+0020) and the noncharacters.
constexpr std::pair<char32_t, char32_t> kNonPrintable[] = {
    {0x0080, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},
    {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},   {0xD800, 0xF8FF},
    {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0x1FFFE, 0x1FFFF}, {0x2FFFE, 0x2FFFF}, {0x3FFFE, 0x3FFFF},
    {0x4FFFE, 0x4FFFF}, {0x5FFFE, 0x5FFFF}, {0x6FFFE, 0x6FFFF}, {0x7FFFE, 0x7FFFF},
    {0x8FFFE, 0x8FFFF}, {0x9FFFE, 0x9FFFF}, {0xAFFFE, 0xAFFFF}, {0xBFFFE, 0xBFFFF},
    {0xCFFFE, 0xCFFFF}, {0xDFFFE, 0xDFFFF}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    {0xEFFFE, 0xEFFFF}, {0xF0000, 0x10FFFF},
};

bool isPrintable(char32_t c) {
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

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  while (!s.empty()) {
    // Most text is ASCII, which needs no call into the decoder.
    const auto lead = static_cast<uint8_t>(s[0]);
    const Rune rune = lead < 0x80 ? Rune{lead, 1, true} : DecodeRune(s);
    const char32_t c = rune.value;
    if (!rune.valid) {
      appendHex(out, 'x', static_cast<uint8_t>(s[0]), 2);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (isPrintable(c)) {
      out.append(s.substr(0, rune.length));
    } else {
      appendEscaped(out, c);
    }
    s.remove_prefix(rune.length);
  }
  out += '"';
  return out;
}

}  // namespace base
