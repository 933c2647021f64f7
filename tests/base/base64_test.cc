/*
 * Checks Base64Encode on fixed pairs that cover empty input and each padding length.
 */
#include "platform/base/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(Base64EncodeTest, StandardAlphabetWithPadding) {
  const struct {
    // A std::string with an explicit length keeps zero bytes; built from a plain literal, the
    // three-zero row would be empty.
    std::string bytes;
    const char* text;
  } kCases[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},   {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"},
      {std::string("\0\0\0", 3), "AAAA"},
      {"\xfb\xff\xbf", "+/+/"},  // the two characters beyond letters and digits
      {"\xff", "/w=="},
  };
  for (const auto& c : kCases) EXPECT_EQ(Base64Encode(c.bytes), c.text) << c.text;
}

}  // namespace
}  // namespace base
