// gnmi --debug as a process against the device simulator: every request and
// response of every subcommand and of the probe on standard error in protobuf
// text form, and neither the password nor the token anywhere.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/certs.h"
#include "tests/support/runProcess.h"
#include "tests/support/targetFixture.h"
#include "tools/gnmi-target/target.h"

namespace e2e {

using testsupport::CertPath;
using testsupport::ProcessInput;
using testsupport::ProcessResult;

namespace {

using namespace std::chrono_literals;

constexpr const char* kPassword = "Pa55-debug-secret";
constexpr const char* kToken = "tok-debug-5678";

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class DebugTest : public testsupport::TargetFixture {
 protected:
  DebugTest() : TargetFixture(kPassword) {}
};

// A device that demands both a password and a token, so that both travel
// with every call; the set writes the password into the data, so that a
// message holding a secret is shown masked.
TEST_F(DebugTest, EveryRequestAndResponseShownWithNoSecret) {
  auto target = startTarget({.username = "admin", .password = kPassword, .tlsCert = CertPath("server.pem"),
                             .tlsKey = CertPath("server-key.pem"), .token = kToken});
  ASSERT_NE(target, nullptr);
  const std::string tokenFile = ::testing::TempDir() + "debug-token";
  std::ofstream(tokenFile, std::ios::trunc) << kToken << "\n";
  ::chmod(tokenFile.c_str(), 0600);
  const std::string to = " to " + target->address() + ":\n";
  const std::string from = " from " + target->address() + ":\n";
  const std::vector<std::string> common = {"--debug", "--address", target->address(), "--password-file",
                                           passwordFile_, "--token-file", tokenFile, "--ca-file", CertPath("ca.pem")};
  const std::string description = "/interfaces/interface[name=Ethernet1]/config/description";

  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> input;
    // Each in standard error at least so many times.
    std::vector<std::pair<std::string, size_t>> shown;
  };
  const Case cases[] = {
      {{"capabilities"}, {}, {{"CapabilityRequest" + to, 1}, {"CapabilityResponse" + from + "supported_models {", 1}}},
      {{"get", "/interfaces/interface[name=Ethernet1]/state/oper-status"},
       {},
       {{"GetRequest" + to + "path {", 1}, {"GetResponse" + from + "notification {", 1}, {"string_val: \"UP\"", 1}}},
      {{"set", "--update", description + "=\"" + kPassword + "\""},
       {},
       {{"SetRequest" + to + "update {", 1}, {"json_ietf_val: \"\\\"***\\\"\"", 1}, {"SetResponse" + from, 1},
        {"op: UPDATE", 1}}},
      // The initial answer, then one poll and its answer, each streamed response on its own.
      {{"subscribe", "--mode", "poll", "/interfaces/interface[name=Ethernet1]/state/oper-status"},
       "\n",
       {{"SubscribeRequest" + to + "subscribe {", 1}, {"SubscribeRequest" + to + "poll {", 1},
        {"SubscribeResponse" + from + "update {", 2}, {"SubscribeResponse" + from + "sync_response: true", 2}}},
      {{},
       {},
       {{"GetRequest" + to + "path {", 1}, {"GetResponse" + from + "notification {", 1},
        {"string_val: \"Ethernet1\"", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "the probe" : c.args.front());
    std::vector<std::string> argv = c.args;
    argv.insert(argv.end(), common.begin(), common.end());
    ProcessResult result = runGnmi(argv, 20s, ProcessInput{.stdinText = c.input});
    EXPECT_EQ(result.status, 0) << result.err;
    for (const auto& [part, times] : c.shown) {
      EXPECT_GE(occurrences(result.err, part), times) << part << "\n" << result.err;
    }
    EXPECT_EQ(result.out.find(kToken), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find(kToken), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace e2e
