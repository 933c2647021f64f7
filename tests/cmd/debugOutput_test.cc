#include "cmd/gnmi/debugOutput.h"

#include <gtest/gtest.h>

#include "platform/gnmi/gnmi.pb.h"
#include "platform/log/redaction.h"

namespace probe {
namespace {

// Off, nothing is written; on, the message in text form with a registered
// secret masked and a device's controls escaped.
TEST(DebugOutputTest, MessagesInTextFormWithSecretsMasked) {
  logging::RedactSecret("debug-Secret-42");
  gnmi::GetRequest request;
  request.mutable_prefix()->set_target("debug-Secret-42");
  request.add_path()->add_elem()->set_name("interfaces\x1b[2J");
  ::testing::internal::CaptureStderr();
  DebugMessage("GetRequest", request);
  EXPECT_FALSE(DebugOutputEnabled());
  EnableDebugOutput();
  DebugMessage("GetRequest", request);
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(DebugOutputEnabled());
  EXPECT_TRUE(written.starts_with("gnmi: debug: GetRequest:\nprefix {\n  target: \"***\"\n}\n")) << written;
  EXPECT_NE(written.find("name: \"interfaces\\033[2J\""), std::string::npos) << written;
  EXPECT_EQ(written.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace probe
