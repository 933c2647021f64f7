// gnmi collect as processes: three collectors, one NATS, one device or a
// fleet of thirty from an inventory; one killed with SIGKILL or ended with
// SIGTERM, the others take over.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/runProcess.h"
#include "tests/telemetry/servers.h"
#include "tools/gnmi-target/target.h"

namespace telemetrytest {
namespace {

using namespace std::chrono_literals;
using testsupport::BinaryPath;

// A figure of a collector's /metrics, -1 when it does not answer.
double figure(int port, const std::string& name) {
  // The newline before and the space after make the name match a whole word at the start of a
  // line, so comment lines and longer names are passed over. The value starts name.size() + 2
  // characters on, past both of them. A figure on the very first line would not be found.
  const std::string text = testsupport::HttpGet(port, "/metrics").body;
  const size_t at = text.find("\n" + name + " ");
  return at == std::string::npos ? -1 : std::stod(text.substr(at + name.size() + 2));
}

// A set of gnmi collect processes sharing one NATS server, subject and lease time. ports[i] and
// processes[i] belong to the same collector, and a killed one keeps its place, so an index stays
// valid through a whole test.
struct Collectors {
  std::vector<int> ports;
  std::vector<testsupport::BackgroundProcess> processes;

  // what: the targets and subscriptions each is given.
  Collectors(const std::string& name, const std::string& natsUrl, std::chrono::seconds ttl,
             const std::vector<std::string>& what, int count) {
    for (int i = 0; i < count; ++i) {
      ports.push_back(testsupport::FreeLoopbackPort());
      std::vector<std::string> argv = {BinaryPath("gnmi"), "collect", "--nats", natsUrl, "--subject", "fleet",
                                       "--lease-ttl", std::to_string(ttl.count()) + "s", "--listen",
                                       "127.0.0.1:" + std::to_string(ports.back()), "--username", ""};
      argv.insert(argv.end(), what.begin(), what.end());
      // The log name carries the test's own name and the index, so collectors do not write over
      // each other's logs.
      processes.emplace_back(argv, ::testing::TempDir() + name + "-" + std::to_string(i) + ".log");
    }
  }
  // The targets each holds (-1: not running or not answering).
  std::vector<int> held() {
    std::vector<int> out;
    for (size_t i = 0; i < ports.size(); ++i) {
      // A process that has ended is not asked for its figures; it counts as -1 straight away.
      out.push_back(processes[i].running() ? static_cast<int>(figure(ports[i], "gnmi_collector_targets_held")) : -1);
    }
    return out;
  }
  // Which one holds the one device; -1 for none, -2 for more than one.
  int holder() {
    // Counts {0, 1, 0} give 1, {0, 0, 0} give -1 and {1, 1, 0} give -2. Once at -2 the result
    // stays there. Callers wait for a value of 0 or more, so both "none yet" and "two at once"
    // keep them waiting.
    int found = -1;
    const std::vector<int> counts = held();
    for (size_t i = 0; i < counts.size(); ++i) {
      if (counts[i] == 1) found = found == -1 ? static_cast<int>(i) : -2;
    }
    return found;
  }
};

// Passes one device through all three collectors: the first holder is killed and cannot release
// its lease, the second is asked to end and can. The time allowed for each takeover reflects that
// difference.
TEST(CollectCommand, OneOfThreeCollectsAndAnotherTakesOverWhenItIsKilledOrEnded) {
  constexpr auto kTtl = 3s;
  NatsServer nats("collect-command");
  ASSERT_TRUE(nats.Start());
  gnmitarget::TargetOptions options;
  options.address = "127.0.0.1:0";
  options.interfaces = 2;
  auto device = gnmitarget::Target::Start(options);
  ASSERT_TRUE(device.ok()) << device.error().message();
  Collectors collectors("collector", nats.url(), kTtl,
                        {"--address", (*device)->address(), "/interfaces", "--stream-mode", "sample",
                         "--sample-interval", "100ms"},
                        3);
  for (int port : collectors.ports) ASSERT_TRUE(testsupport::WaitForPort(port, 10s));

  int first = -1;
  // The lambda stores each reading in first, so after success it holds the index that ended the
  // wait.
  ASSERT_TRUE(Eventually([&] { return (first = collectors.holder()) >= 0; }, 10s));
  EXPECT_EQ(testsupport::HttpGet(collectors.ports[static_cast<size_t>(first)], "/healthz").status, 200);
  ASSERT_TRUE(Eventually([&] { return ReadStream(nats.url(), "FLEET", false).messages > 0; }, 10s))
      << "the holder publishes the device's updates";

  // Taken before the kill, so the measured time covers the whole takeover.
  const auto killed = std::chrono::steady_clock::now();
  collectors.processes[static_cast<size_t>(first)].Kill();
  int second = -1;
  // Waits up to 7 s although the limit is 6 s: a slightly late takeover then fails the next check
  // instead of ending the test here.
  ASSERT_TRUE(Eventually([&] { return (second = collectors.holder()) >= 0; }, 2 * kTtl + 1s));
  EXPECT_LE(std::chrono::steady_clock::now() - killed, 2 * kTtl);
  EXPECT_NE(second, first);

  const auto ended = std::chrono::steady_clock::now();
  ::kill(collectors.processes[static_cast<size_t>(second)].pid(), SIGTERM);
  int third = -1;
  // The ending collector may still answer and report its device for a moment, so it must be ruled
  // out by index. With the first one dead, only the remaining collector can satisfy this.
  ASSERT_TRUE(Eventually([&] { return (third = collectors.holder()) >= 0 && third != second; }, kTtl));
  EXPECT_LT(std::chrono::steady_clock::now() - ended, kTtl) << "released at once, not left to expire";
  // Ends by itself: a second signal would end it at once and hide a wind-down that hangs or fails.
  EXPECT_EQ(collectors.processes[static_cast<size_t>(second)].Wait(10s), 0);
}

// gnmi-target's thirty devices from its inventory, with two subscriptions
// of the inventory's own: every device's counters, and the seventh's host
// name as well. Each device is held by one collector, every stream runs and
// publishes; a collector killed loses its devices to the two others.
TEST(CollectCommand, ThreeShareThirtyDevicesOfTheInventoryAndTakeAKilledOnesWithinTwoTtls) {
  constexpr auto kTtl = 2s;
  constexpr int kDevices = 30;
  NatsServer nats("collect-thirty");
  ASSERT_TRUE(nats.Start());
  const std::string inventory = ::testing::TempDir() + "thirty.toml";
  // A file left from an earlier run would satisfy the wait below before the new fleet has written
  // its own.
  std::remove(inventory.c_str());
  testsupport::BackgroundProcess fleet({BinaryPath("gnmi-target"), "--devices", std::to_string(kDevices), "--address",
                                        "127.0.0.1:0", "--interfaces", "2", "--inventory-out", inventory},
                                       ::testing::TempDir() + "thirty-fleet.log");
  // The devices by the names of their tables.
  std::vector<std::string> devices;
  ASSERT_TRUE(Eventually(
      [&] {
        const std::string text = testsupport::ReadText(inventory);
        // Each try reads the file afresh, perhaps half written, so names from the last try must
        // go.
        devices.clear();
        for (size_t at = text.find("[targets."); at != std::string::npos; at = text.find("[targets.", at + 1)) {
          // "[targets." is 9 characters long. For "[targets.dev1]" the bracket closes 13
          // characters after at, and 13 - 9 leaves the 4 of "dev1".
          devices.push_back(text.substr(at + 9, text.find(']', at) - at - 9));
        }
        return devices.size() == kDevices;
      },
      10s));
  // Appended only once all thirty tables are there. The temporary stream is closed at the end of
  // this statement, so the text is on file before the collectors start and read it. The first
  // table names no targets and so covers every device; the second names just the seventh.
  std::ofstream(inventory, std::ios::app) << "[subscriptions.counters]\n"
                                             "paths = [\"/interfaces/interface/state/counters\"]\n"
                                             "stream-mode = \"sample\"\n"
                                             "sample-interval = \"500ms\"\n"
                                             "[subscriptions.hostname]\n"
                                             "paths = [\"/system/state/hostname\"]\n"
                                             "stream-mode = \"on-change\"\n"
                                             "targets = [\"" << devices[6] << "\"]\n";
  Collectors collectors("thirty", nats.url(), kTtl, {"--inventory", inventory}, 3);
  for (int port : collectors.ports) ASSERT_TRUE(testsupport::WaitForPort(port, 10s));

  // 30 devices over 3 collectors is 10 each; the exact match refuses an uneven share as well as a
  // missing device.
  ASSERT_TRUE(Eventually([&] { return collectors.held() == std::vector<int>{10, 10, 10}; }, 15s))
      << ::testing::PrintToString(collectors.held());
  // A lease is counted when taken, its streams once their threads run: a moment later under load.
  double streams = 0;
  EXPECT_TRUE(Eventually(
      [&] {
        streams = 0;
        // The goal is 31: a counters stream for each of the 30 devices plus the one hostname
        // stream. A collector that does not answer adds -1, which keeps the sum below it.
        for (int port : collectors.ports) streams += figure(port, "gnmi_collector_streams_open");
        return streams == kDevices + 1;
      },
      5s))
      << streams << " streams, not a stream a device and " << devices[6] << "'s second";
  StreamContent content;
  // Reads content by reference, so it judges whatever the latest ReadStream returned.
  auto published = [&](const std::string& device, const std::string& leaf) {
    for (const auto& [subject, messages] : content.perSubject) {
      // The dot after the device name keeps "dev1" from matching the subjects of "dev10"; the
      // leading dot in leaf does the same at the other end.
      if (subject.starts_with("fleet." + device + ".") && subject.ends_with(leaf) && messages > 0) return true;
    }
    return false;
  };
  ASSERT_TRUE(Eventually(
      [&] {
        content = ReadStream(nats.url(), "FLEET", false, "fleet.>");
        for (const std::string& device : devices) {
          if (!published(device, ".in-octets")) return false;
        }
        return published(devices[6], ".hostname");
      },
      10s))
      << "every device's counters, and " << devices[6] << "'s host name";
  // Uses the content of the last successful read, by which time the seventh device's hostname had
  // arrived; the other devices must show none.
  for (size_t i = 0; i < devices.size(); ++i) {
    if (i != 6) {
      EXPECT_FALSE(published(devices[i], ".hostname")) << devices[i];
    }
  }

  const auto killed = std::chrono::steady_clock::now();
  collectors.processes[0].Kill();
  ASSERT_TRUE(Eventually(
      [&] {
        const std::vector<int> now = collectors.held();
        // The killed collector reads -1 and is left out of the sum. Two shares of at most 15 that
        // add up to 30 can only be 15 and 15, so this asks for an even split too.
        return now[1] + now[2] == kDevices && now[1] <= 15 && now[2] <= 15;
      },
      2 * kTtl + 2s))
      << ::testing::PrintToString(collectors.held());
  // The wait above allows 6 s, the requirement is 4 s; a takeover between the two is reported here
  // as too slow.
  EXPECT_LE(std::chrono::steady_clock::now() - killed, 2 * kTtl);
}

// Each case breaks one rule of the command line and must end with status 2 and a message naming
// that rule.
TEST(CollectCommand, UsageErrors) {
  const std::string inventory = ::testing::TempDir() + "usage.toml";
  std::ofstream(inventory) << "[targets.a]\naddress = \"127.0.0.1:1\"\n"
                              "[subscriptions.s]\npaths = [\"/interfaces\"]\n";
  ::chmod(inventory.c_str(), 0600);
  // Serves twice: as a complete case of its own that lacks paths, and as the connection arguments
  // added to the inventory case.
  const std::vector<std::string> nats = {"--nats", "nats://127.0.0.1:1", "--username", ""};
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"/interfaces", "--username", ""}, "--nats URL is required"},
      {nats, "collect: name PATHs, or [subscriptions.NAME] tables in the --inventory"},
      {{"--inventory", inventory, "--sample-interval", "1s"},
       "--sample-interval and the inventory's [subscriptions.NAME] tables exclude each other"},
  };
  for (const auto& [args, expected] : cases) {
    std::vector<std::string> argv = {BinaryPath("gnmi"), "collect"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Without these the inventory case would lack --nats, the very error the first case provokes,
    // and could not show its own.
    if (args.front() == "--inventory") argv.insert(argv.end(), nats.begin(), nats.end());
    SCOPED_TRACE(::testing::PrintToString(argv));
    testsupport::ProcessResult run = testsupport::RunProcess(argv, 10s);
    // RunProcess gives -1 for a run cut off by the limit or a signal and 127 when the binary
    // cannot be started, so neither passes for a usage error.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace telemetrytest
