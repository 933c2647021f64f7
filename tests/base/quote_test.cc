#include "platform/base/quote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/base/internal/unicodeNonPrintable.h"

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

std::string utf8(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  constexpr unsigned char kLeadBits[] = {0, 0, 0xC0, 0xE0, 0xF0};
  const int length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  std::string out(1, static_cast<char>(kLeadBits[length] | (c >> (6 * (length - 1)))));
  for (int i = length - 2; i >= 0; --i) out += static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F));
  return out;
}

// Each pair straddles one boundary of the table: a code point that is written
// as it is, and its neighbour that is escaped (or the other way round).
TEST(QuoteTest, CodePointsOnBothSidesOfEachBoundary) {
  const struct {
    char32_t code;
    std::string escaped;  // empty: written as it is
  } kCases[] = {
      {0x0020, ""},           {0x001F, R"(\x1f)"},      // space / C0 control
      {0x007E, ""},           {0x007F, R"(\x7f)"},      // tilde / DEL
      {0x009F, R"(\u009f)"}, {0x00A1, ""},              // C1 control / Po
      {0x00A0, R"(\u00a0)"}, {0x00A9, ""},              // Zs / So
      {0x00AD, R"(\u00ad)"}, {0x00E9, ""},              // Cf / Ll
      {0x0301, ""},           {0x0660, ""},              // Mn / Nd
      {0x0377, ""},           {0x0378, R"(\u0378)"},    // assigned / unassigned
      {0x0379, R"(\u0379)"}, {0x037A, ""},              // unassigned / Lm
      {0x0600, R"(\u0600)"}, {0x05FF, R"(\u05ff)"},    // Cf after unassigned
      {0x1FAF8, ""},          {0x1FAF9, R"(\U0001faf9)"},  // newest emoji / unassigned
      {0xD7FB, ""},           {0xD7FC, R"(\ud7fc)"},    // last Hangul jamo / unassigned
      {0x2027, ""},           {0x2028, R"(\u2028)"},    // Po / Zl
      {0x2029, R"(\u2029)"}, {0x202F, R"(\u202f)"},    // Zp / narrow no-break space
      {0xE000, R"(\ue000)"}, {0xF8FF, R"(\uf8ff)"},  // private use
      {0xF900, ""},           {0xFDCF, ""},              // Lo / So
      {0xFDD0, R"(\ufdd0)"}, {0xFDEF, R"(\ufdef)"},    // noncharacters
      {0xFDF0, ""},           {0xFFFD, ""},              // Lo / replacement character
      {0xFFFE, R"(\ufffe)"}, {0x10000, ""},             // noncharacter / first of plane 1
      {0x2FA1D, ""},          {0x2FA1E, R"(\U0002fa1e)"},  // last ideograph / unassigned
      {0x2FFFD, R"(\U0002fffd)"}, {0x323AF, ""},        // unassigned / last of extension H
      {0x323B0, R"(\U000323b0)"}, {0xE0001, R"(\U000e0001)"},  // unassigned / tag
      {0xE0100, ""},          {0xE01EF, ""},             // variation selectors
      {0xE01F0, R"(\U000e01f0)"}, {0xEFFFF, R"(\U000effff)"},
      {0xF0000, R"(\U000f0000)"}, {0x10FFFD, R"(\U0010fffd)"},  // private use planes
      {0x10FFFF, R"(\U0010ffff)"},                      // the largest code point
  };
  for (const auto& c : kCases) {
    const std::string text = utf8(c.code);
    const std::string expected = "\"" + (c.escaped.empty() ? text : c.escaped) + "\"";
    EXPECT_EQ(Quote(text), expected) << std::hex << static_cast<uint32_t>(c.code);
  }
  // Surrogates are not UTF-8: their encoded bytes are escaped one by one.
  EXPECT_EQ(Quote("\xed\xa0\x80\xed\xbf\xbf"), R"("\xed\xa0\x80\xed\xbf\xbf")");
}

// ASCII takes a shortcut past the table; both must give the same answer.
TEST(QuoteTest, AsciiAgreesWithTheTable) {
  for (char32_t c = 0; c < 0x80; ++c) {
    const bool listed = std::any_of(std::begin(kNonPrintable), std::end(kNonPrintable),
                                    [c](const auto& range) { return c >= range.first && c <= range.second; });
    const std::string quoted = Quote(std::string(1, static_cast<char>(c)));
    const bool escaped = quoted.size() > 3 && c != '"' && c != '\\';
    EXPECT_EQ(escaped, listed) << static_cast<uint32_t>(c) << " " << quoted;
  }
}

TEST(EscapeNonPrintableTest, EscapesLikeQuoteWithoutQuoting) {
  const struct {
    std::string input;
    std::string escaped;
  } kCases[] = {
      {"", ""},
      {"say \"hi\" C:\\dir", "say \"hi\" C:\\dir"},
      {"\x1b]0;t\x07\r\b\x7f", R"(\x1b]0;t\a\r\b\x7f)"},
      {"\xc2\x9b\x9b\xcd\xb8", R"(\u009b\x9b\u0378)"},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
  };
  for (const auto& c : kCases) EXPECT_EQ(EscapeNonPrintable(c.input), c.escaped) << c.input;
}

}  // namespace
}  // namespace base
