// gnmi collect as processes: three collectors, one NATS, one device; the
// holder killed with SIGKILL or ended with SIGTERM, another takes over.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/support/runProcess.h"
#include "tests/telemetry/servers.h"
#include "tools/gnmi-target/target.h"

namespace telemetrytest {
namespace {

using namespace std::chrono_literals;
using testsupport::BinaryPath;

constexpr auto kTtl = 3s;

// A figure of a collector's /metrics, -1 when it does not answer.
double figure(int port, const std::string& name) {
  const std::string text = testsupport::HttpGet(port, "/metrics").body;
  const size_t at = text.find("\n" + name + " ");
  return at == std::string::npos ? -1 : std::stod(text.substr(at + name.size() + 2));
}

struct Collectors {
  std::vector<int> ports;
  std::vector<testsupport::BackgroundProcess> processes;

  Collectors(const std::string& natsUrl, const std::string& device, int count) {
    for (int i = 0; i < count; ++i) {
      ports.push_back(testsupport::FreeLoopbackPort());
      processes.emplace_back(
          std::vector<std::string>{BinaryPath("gnmi"), "collect", "/interfaces", "--stream-mode", "sample",
                                   "--sample-interval", "100ms", "--nats", natsUrl, "--subject", "fleet",
                                   "--lease-ttl", "3s", "--listen", "127.0.0.1:" + std::to_string(ports.back()),
                                   "--address", device, "--username", ""},
          ::testing::TempDir() + "collector-" + std::to_string(i) + ".log");
    }
  }
  // Which one holds the device; -1 for none, -2 for more than one.
  int holder() {
    int found = -1;
    for (size_t i = 0; i < ports.size(); ++i) {
      if (!processes[i].running() || figure(ports[i], "gnmi_collector_targets_held") != 1) continue;
      found = found == -1 ? static_cast<int>(i) : -2;
    }
    return found;
  }
};

TEST(CollectCommand, OneOfThreeCollectsAndAnotherTakesOverWhenItIsKilledOrEnded) {
  NatsServer nats("collect-command");
  ASSERT_TRUE(nats.Start());
  gnmitarget::TargetOptions options;
  options.address = "127.0.0.1:0";
  options.interfaces = 2;
  auto device = gnmitarget::Target::Start(options);
  ASSERT_TRUE(device.ok()) << device.error().message();
  Collectors collectors(nats.url(), (*device)->address(), 3);
  for (int port : collectors.ports) ASSERT_TRUE(testsupport::WaitForPort(port, 10s));

  int first = -1;
  ASSERT_TRUE(Eventually([&] { return (first = collectors.holder()) >= 0; }, 10s));
  EXPECT_EQ(testsupport::HttpGet(collectors.ports[static_cast<size_t>(first)], "/healthz").status, 200);
  ASSERT_TRUE(Eventually([&] { return ReadStream(nats.url(), "FLEET", false).messages > 0; }, 10s))
      << "the holder publishes the device's updates";

  const auto killed = std::chrono::steady_clock::now();
  collectors.processes[static_cast<size_t>(first)].Kill();
  int second = -1;
  ASSERT_TRUE(Eventually([&] { return (second = collectors.holder()) >= 0; }, 2 * kTtl + 1s));
  EXPECT_LE(std::chrono::steady_clock::now() - killed, 2 * kTtl);
  EXPECT_NE(second, first);

  const auto ended = std::chrono::steady_clock::now();
  ::kill(collectors.processes[static_cast<size_t>(second)].pid(), SIGTERM);
  int third = -1;
  ASSERT_TRUE(Eventually([&] { return (third = collectors.holder()) >= 0 && third != second; }, kTtl));
  EXPECT_LT(std::chrono::steady_clock::now() - ended, kTtl) << "released at once, not left to expire";
  // Ends by itself: a second signal would end it at once and hide a wind-down that hangs or fails.
  EXPECT_EQ(collectors.processes[static_cast<size_t>(second)].Wait(10s), 0);
}

TEST(CollectCommand, NeedsNats) {
  testsupport::ProcessResult run =
      testsupport::RunProcess({BinaryPath("gnmi"), "collect", "/interfaces", "--username", ""}, 10s);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("--nats URL is required"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace telemetrytest
