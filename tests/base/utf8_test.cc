#include "platform/base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace base {
namespace {

TEST(DecodeRuneTest, ReadsOnlyWellFormedSequences) {
  const struct {
    std::string input;
    char32_t value;
    uint8_t length;
    bool valid;
  } kCases[] = {
      {"A", U'A', 1, true},
      {std::string("\0", 1), 0, 1, true},
      {"\x7f", 0x7F, 1, true},
      {"\xc2\x80", 0x80, 2, true},          // smallest two-byte value
      {"\xdf\xbf", 0x7FF, 2, true},
      {"\xe0\xa0\x80", 0x800, 3, true},     // smallest three-byte value
      {"\xe2\x82\xac!", 0x20AC, 3, true},   // reads one sequence, not what follows
      {"\xed\x9f\xbf", 0xD7FF, 3, true},    // just below the surrogates
      {"\xee\x80\x80", 0xE000, 3, true},    // just above them
      {"\xef\xbf\xbf", 0xFFFF, 3, true},
      {"\xf0\x90\x80\x80", 0x10000, 4, true},
      {"\xf0\x9f\x98\x80", 0x1F600, 4, true},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4, true},
      {"\xc0\xaf", 0xFFFD, 1, false},         // overlong "/"
      {"\xc1\xbf", 0xFFFD, 1, false},         // overlong two-byte
      {"\xe0\x9f\xbf", 0xFFFD, 1, false},     // overlong three-byte
      {"\xf0\x8f\xbf\xbf", 0xFFFD, 1, false}, // overlong four-byte
      {"\xed\xa0\x80", 0xFFFD, 1, false},     // first surrogate
      {"\xed\xbf\xbf", 0xFFFD, 1, false},     // last surrogate
      {"\xf4\x90\x80\x80", 0xFFFD, 1, false}, // above U+10FFFF
      {"\xf5\x80\x80\x80", 0xFFFD, 1, false}, // lead byte past the range
      {"\xc3", 0xFFFD, 1, false},             // truncated two-byte
      {"\xe2\x82", 0xFFFD, 1, false},         // truncated three-byte
      {"\xf0\x9f\x98", 0xFFFD, 1, false},     // truncated four-byte
      {"\xe2\x82z", 0xFFFD, 1, false},        // third byte not a continuation
      {"\xf0\x9f\x98z", 0xFFFD, 1, false},    // fourth byte not a continuation
      {"\x80", 0xFFFD, 1, false},             // stray continuation
      {"\xbf\x80", 0xFFFD, 1, false},
      {"\xff", 0xFFFD, 1, false},
      {"", 0xFFFD, 0, false},
  };
  for (const auto& c : kCases) {
    const Rune rune = DecodeRune(c.input);
    EXPECT_EQ(rune.value, c.value) << testing::PrintToString(c.input);
    EXPECT_EQ(rune.length, c.length) << testing::PrintToString(c.input);
    EXPECT_EQ(rune.valid, c.valid) << testing::PrintToString(c.input);
  }
}

}  // namespace
}  // namespace base
