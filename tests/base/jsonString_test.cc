#include "platform/base/jsonString.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

std::string written(std::string_view text, BackspaceFormFeed style) {
  std::string out;
  WriteJsonString(text, style, [&](std::string_view piece) { out += piece; });
  return out;
}

// The bytes between the quotes, in both styles; they differ only in
// backspace and form feed. Long inputs cross the eight-byte steps of the
// plain runs.
TEST(JsonStringTest, EscapesTable) {
  const struct {
    std::string text;
    std::string unicode;  // BackspaceFormFeed::kUnicode
    std::string shortForms;  // BackspaceFormFeed::kShort
  } kCases[] = {
      {"", "", ""},
      {"plain text", "plain text", "plain text"},
      {"a\"b\\c/", R"(a\"b\\c/)", R"(a\"b\\c/)"},
      {std::string("\0\x01\x1f\x7f", 4), R"(\u0000\u0001\u001f)" "\x7f", R"(\u0000\u0001\u001f)" "\x7f"},
      {"\b\f\n\r\t\x0b", R"(\u0008\u000c\n\r\t\u000b)", R"(\b\f\n\r\t\u000b)"},
      {"0123456789abcdef\n0123456789\"", R"(0123456789abcdef\n0123456789\")", R"(0123456789abcdef\n0123456789\")"},
      // Well-formed UTF-8 as it is, two to four bytes.
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      // Every byte that is not part of a sequence is one U+FFFD: stray
      // continuation, truncated sequence, overlong form, surrogate.
      {"a\x80z", "a\xef\xbf\xbdz", "a\xef\xbf\xbdz"},
      {"cut\xe2\x82", "cut\xef\xbf\xbd\xef\xbf\xbd", "cut\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"01234567\xff" "89abcdef\xf0\x9f\x98\x80", "01234567\xef\xbf\xbd" "89abcdef\xf0\x9f\x98\x80",
       "01234567\xef\xbf\xbd" "89abcdef\xf0\x9f\x98\x80"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(written(c.text, BackspaceFormFeed::kUnicode), "\"" + c.unicode + "\"") << testing::PrintToString(c.text);
    EXPECT_EQ(written(c.text, BackspaceFormFeed::kShort), "\"" + c.shortForms + "\"") << testing::PrintToString(c.text);
    std::string appended = "x";
    AppendJsonString(appended, c.text);
    EXPECT_EQ(appended, "x\"" + c.unicode + "\"") << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace base
