#include "platform/gnmi/internal/utf8.h"

#include <google/protobuf/stubs/logging.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/gnmi/gnmi.pb.h"

namespace gnmi {
namespace {

// protobuf's verdict on text as a string field: the oracle.
bool protobufTakes(const std::string& text) {
  TypedValue bytes;
  bytes.set_bytes_val(text);
  std::string encoding = bytes.SerializeAsString();
  encoding[0] = 0x0a;  // field 5 (bytes) becomes field 1 (string), same wire type
  return TypedValue().ParseFromString(encoding);
}

TEST(Utf8Test, AgreesWithProtobufOnEveryKindOfSequence) {
  google::protobuf::LogSilencer quiet;
  const std::vector<std::string> pieces = {
      "a", "Ethernet1", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf",  // well-formed
      "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80",  // overlong, surrogate, too high
      "\x80", "\xc3", "\xe2\x82", "\xff", std::string(1, '\0')};
  std::mt19937 random(11);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (int n = static_cast<int>(random() % 8); n > 0; --n) text += pieces[random() % pieces.size()];
    ASSERT_EQ(ValidUtf8(text), protobufTakes(text)) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace gnmi
