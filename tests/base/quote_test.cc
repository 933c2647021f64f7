#include "platform/base/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(QuoteTest, EscapesExactlyWhatIsNotPrintable) {
  const struct {
    std::string input;
    std::string quoted;
  } kCases[] = {
      {"", R"("")"},
      {"plain text 123", R"("plain text 123")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir", R"("C:\\dir")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("a\0b", 3), R"("a\x00b")"},
      {"\x1b[0m", R"("\x1b[0m")"},
      {"\x7f", R"("\x7f")"},
      {"\xff\xfe", R"("\xff\xfe")"},                 // never valid in UTF-8
      {"\xc3", R"("\xc3")"},                         // truncated two-byte sequence
      {"\xe2\x82z", R"("\xe2\x82z")"},               // truncated three-byte sequence
      {"\xc0\xaf", R"("\xc0\xaf")"},                 // overlong "/"
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},         // encoded surrogate
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"}, // above U+10FFFF
      {"\x80", R"("\x80")"},                         // stray continuation byte
      {"\xc2\x85", R"("\u0085")"},                   // C1 control NEL
      {"a\xc2\xa0" "b", R"("a\u00a0b")"},            // no-break space
      {"\xc2\xad", R"("\u00ad")"},                   // soft hyphen
      {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},       // language tag
      {"\xf4\x8f\xbf\xbf", R"("\U0010ffff")"},
      {"caf\xc3\xa9 \xe2\x82\xac \xef\xbf\xbd", "\"caf\xc3\xa9 \xe2\x82\xac \xef\xbf\xbd\""},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji stays as is
  };
  for (const auto& c : kCases) EXPECT_EQ(Quote(c.input), c.quoted) << c.input;
}

}  // namespace
}  // namespace base
