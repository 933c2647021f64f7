// gnmi subscribe with its outputs, as a process against the device
// simulator: NATS receives every update the terminal shows, /metrics serves
// the device's counters while the stream runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <simdjson.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/runProcess.h"
#include "tests/telemetry/servers.h"
#include "tools/gnmi-target/target.h"

namespace telemetrytest {
namespace {

using namespace std::chrono_literals;
using testsupport::BinaryPath;

// EXPECT instead of ASSERT, because ASSERT can only be used in functions returning void. A failed
// start gives null, which the callers check before they go on.
std::unique_ptr<gnmitarget::Target> startTarget(int interfaces) {
  gnmitarget::TargetOptions options;
  options.address = "127.0.0.1:0";
  options.interfaces = interfaces;
  options.counterInterval = 50ms;
  auto target = gnmitarget::Target::Start(options);
  EXPECT_TRUE(target.ok()) << target.error().message();
  return target.ok() ? std::move(*target) : nullptr;
}

// The updates of the JSON lines: each {"path":...,"value":...} as text.
size_t updateCount(const std::string& jsonLines) {
  simdjson::dom::parser parser;
  size_t count = 0;
  std::istringstream in(jsonLines);
  for (std::string line; std::getline(in, line);) {
    simdjson::dom::element object;
    // get returns an error code, so true means failure: lines that are no JSON are skipped.
    if (parser.parse(line).get(object)) continue;
    simdjson::dom::array updates;
    // Lines without an updates array, such as the one for the sync response, add nothing.
    if (!object["updates"].get(updates)) count += updates.size();
  }
  return count;
}

TEST(SubscribeOutputs, NatsGetsEveryUpdateTheTerminalShowsOnceWithItsTarget) {
  NatsServer nats("subscribe-nats");
  ASSERT_TRUE(nats.Start());
  auto target = startTarget(20);
  ASSERT_NE(target, nullptr);
  testsupport::ProcessResult run = testsupport::RunProcess(
      {BinaryPath("gnmi"), "subscribe", "/interfaces", "--mode", "once", "--format", "json", "--nats", nats.url(),
       "--subject", "fleet.gnmi", "--address", target->address(), "--username", ""},
      30s);
  ASSERT_EQ(run.status, 0) << run.err;
  const size_t updates = updateCount(run.out);
  // Keeps the comparisons below from passing on an empty run, where 0 would equal 0.
  ASSERT_GT(updates, 100u);

  // The stream's name follows from the subject: fleet.gnmi is kept in FLEET_GNMI.
  StreamContent stream = ReadStream(nats.url(), "FLEET_GNMI", true);
  EXPECT_EQ(stream.messages, updates);
  // Sequences in a new store begin at 1, so a last sequence equal to the count shows that nothing
  // was stored and removed again.
  EXPECT_EQ(stream.lastSeq, updates);
  simdjson::dom::parser parser;
  size_t counters = 0;
  for (size_t i = 0; i < stream.bodies.size(); ++i) {
    simdjson::dom::element message;
    ASSERT_FALSE(parser.parse(stream.bodies[i]).get(message)) << stream.bodies[i];
    EXPECT_EQ(std::string_view(message["target"]), target->address());
    simdjson::dom::array one;
    ASSERT_FALSE(message["updates"].get(one));
    EXPECT_EQ(one.size(), 1u);
    // The view points into the parser's document and holds only until the next parse, so it is
    // used within this round.
    const std::string_view path = one.at(0)["path"];
    if (path == "/interfaces/interface[name=Ethernet3]/state/counters/in-octets") {
      ++counters;
      // The target's dots are escaped: a subject token holds none.
      EXPECT_EQ(stream.subjects[i], "fleet.gnmi.127%2E0%2E0%2E1:" + std::to_string(target->port()) +
                                        ".interfaces.interface.Ethernet3.state.counters.in-octets");
    }
  }
  // With --mode once each leaf is sent a single time, so a second message for this counter would
  // be a duplicate.
  EXPECT_EQ(counters, 1u);
}

// SIGTERM just after a burst the terminal has shown but NATS has not yet
// taken: the run drains what it buffered before it ends, however long past
// the terminal's grace that takes.
TEST(SubscribeOutputs, SigtermFlushesWhatIsBufferedForNats) {
  NatsServer nats("subscribe-sigterm");
  ASSERT_TRUE(nats.Start());
  // Enough interfaces for more than 50000 updates, as asserted below, so that a backlog for NATS
  // is likely when the signal comes.
  auto target = startTarget(4000);
  ASSERT_NE(target, nullptr);
  const std::string log = ::testing::TempDir() + "subscribe-sigterm.log";
  std::filesystem::remove(log);  // appended to: an earlier run's would show a sync already
  // An interval of an hour keeps a second sample out of the test, so the updates up to the sync
  // are all there will be. The buffer of 1000000 is there to hold the whole burst.
  testsupport::BackgroundProcess gnmi(
      {BinaryPath("gnmi"), "subscribe", "/interfaces", "--stream-mode", "sample", "--sample-interval", "1h",
       "--format", "json", "--nats", nats.url(), "--nats-buffer", "1000000", "--address", target->address(),
       "--username", ""},
      log);
  // The sync response follows the initial values, so by now the terminal output holds the full
  // burst.
  ASSERT_TRUE(Eventually([&] { return testsupport::ReadText(log).find("\"sync_response\":true") != std::string::npos; },
                         30s))
      << testsupport::ReadText(log).substr(0, 2000);
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(gnmi.pid(), SIGTERM), 0);
  // Waiting for the end comes before both counts: only then are the log and the stream final. The
  // exit status has to be 0 although a signal ended the run.
  EXPECT_EQ(gnmi.Wait(20s), 0);
  const auto took = std::chrono::steady_clock::now() - signalled;
  const size_t updates = updateCount(testsupport::ReadText(log));
  ASSERT_GT(updates, 50000u);
  // Without --subject the stream is named GNMI. Its state alone gives the count, so bodies is
  // false and the messages are not fetched one by one.
  EXPECT_EQ(ReadStream(nats.url(), "GNMI", false).messages, updates)
      << "ended " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms after SIGTERM";
}

TEST(SubscribeOutputs, MetricsServeTheStreamWhileItRuns) {
  auto target = startTarget(3);
  ASSERT_NE(target, nullptr);
  // Chosen here because the test must know the port before the process starts, in order to poll
  // it.
  const int port = testsupport::FreeLoopbackPort();
  const std::string log = ::testing::TempDir() + "subscribe-metrics.log";
  // --target replaces the address as the target label, so the expected text can hold a fixed r1
  // and not a port that changes with each run.
  testsupport::BackgroundProcess gnmi(
      {BinaryPath("gnmi"), "subscribe", "/interfaces", "--stream-mode", "sample", "--sample-interval", "100ms",
       "--prometheus", "127.0.0.1:" + std::to_string(port), "--address", target->address(), "--username", "",
       "--target", "r1"},
      log);
  std::string metrics;
  // metrics keeps the last answer fetched, so the checks after the wait look at the same scrape
  // that ended it.
  ASSERT_TRUE(Eventually(
      [&] {
        metrics = testsupport::HttpGet(port, "/metrics").body;
        return metrics.find("interfaces_interface_state_counters_in_octets{name=\"Ethernet2\",target=\"r1\"}") !=
               std::string::npos;
      },
      10s))
      << metrics << testsupport::ReadText(log);
  EXPECT_NE(metrics.find("gnmi_collector_streams_open 1"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("# TYPE interfaces_interface_state_counters_in_octets counter"), std::string::npos);
  // Stopping a running stream counts as a normal end, hence status 0.
  EXPECT_EQ(gnmi.Stop(), 0) << testsupport::ReadText(log);
}

}  // namespace
}  // namespace telemetrytest
