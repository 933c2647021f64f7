// gnmi's subcommands as processes against several simulators at once: every
// line labelled with its target, each failure named without holding up the
// others, the summary on standard error and the run's status.
#include <gtest/gtest.h>
#include <signal.h>
#include <simdjson.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/support/certs.h"
#include "tests/support/runProcess.h"
#include "tests/support/silentListener.h"
#include "tests/support/targetFixture.h"
#include "tools/gnmi-target/target.h"

namespace e2e {

using testsupport::OutputLines;
using testsupport::ProcessInput;
using testsupport::ProcessResult;

namespace {

using namespace std::chrono_literals;

constexpr const char* kPassword = "Pa55-fleet-secret";
constexpr const char* kCounter = "/interfaces/interface[name=Ethernet1]/state/counters/in-octets";

// The lines without their times, sorted: what runs with another order of
// the targets must agree on.
std::vector<std::string> timeless(const std::string& text) {
  static const std::regex times(R"(\[[^\]]*\] |"timestamp":\d+,"time":"[^"]*"|timestamp: .*)");
  std::vector<std::string> out;
  for (const std::string& line : OutputLines(text)) out.push_back(std::regex_replace(line, times, ""));
  std::sort(out.begin(), out.end());
  return out;
}

// Two healthy devices, a hung one that takes connections and never answers,
// and one that refuses the password, in that inventory order: r1, quiet,
// locked, r2.
class FleetTest : public testsupport::TargetFixture {
 protected:
  FleetTest() : TargetFixture(kPassword) {}

  void SetUp() override {
    TargetFixture::SetUp();
    r1_ = startTarget({.username = "admin", .password = kPassword});
    locked_ = startTarget({.username = "admin", .password = "another"});
    r2_ = startTarget({.username = "admin", .password = kPassword});
    ASSERT_TRUE(r1_ && locked_ && r2_);
    inventory_ = writeInventory({{"r1", r1_->address()},
                                 {"quiet", quiet_.address()},
                                 {"locked", locked_->address()},
                                 {"r2", r2_->address()}});
  }

  std::string writeInventory(const std::vector<std::pair<std::string, std::string>>& targets) const {
    const std::string path = ::testing::TempDir() + "fleet-inventory.toml";
    {
      std::ofstream out(path, std::ios::trunc);
      for (const auto& [name, address] : targets) {
        out << "[targets." << name << "]\naddress = \"" << address << "\"\nusername = \"admin\"\n"
            << "password-file = \"" << passwordFile_ << "\"\ntimeout = \"1s\"\n";
      }
    }
    ::chmod(path.c_str(), 0600);
    return path;
  }

  ProcessResult gnmi(std::vector<std::string> args, const ProcessInput& input = {}) {
    args.insert(args.begin() + 1, {"--inventory", inventory_});
    return runGnmi(args, 30s, input);
  }

  // A run whose healthy targets answered and whose two others failed, each
  // on its own: the failures named on standard error, then the summary; in
  // text, every line of the answers labelled with a healthy target's name.
  static void expectTwoFailed(const ProcessResult& result, bool text = true) {
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("gnmi: (quiet) rpc error: code = DeadlineExceeded"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("gnmi: (locked) rpc error: code = Unauthenticated"), std::string::npos) << result.err;
    EXPECT_TRUE(std::regex_search(result.err, std::regex("gnmi: r1: ok\n"
                                                         "gnmi: quiet: failed: rpc error: code = DeadlineExceeded.*\n"
                                                         "gnmi: locked: failed: rpc error: code = Unauthenticated.*\n"
                                                         "gnmi: r2: ok\n"
                                                         "gnmi: 4 targets: 2 ok, 2 failed\n$")))
        << result.err;
    for (const std::string& line : text ? OutputLines(result.out) : std::vector<std::string>()) {
      EXPECT_TRUE(line.find("(r1) ") != std::string::npos || line.find("(r2) ") != std::string::npos) << line;
    }
  }

  std::unique_ptr<gnmitarget::Target> r1_, locked_, r2_;
  testsupport::SilentListener quiet_;
  std::string inventory_;
};

TEST_F(FleetTest, EverySubcommandNamesEachFailureAndAnswersForTheOthers) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* r1Line;  // a line of r1's answer, without its time
  };
  const Case cases[] = {
      {"capabilities", {"capabilities"}, "(r1) gNMI version: 0.7.0"},
      {"get", {"get", kCounter}, "(r1) /interfaces/interface[name=Ethernet1]/state/counters/in-octets = "},
      {"set", {"set", "--update", "/interfaces/interface[name=Ethernet3]/config/mtu=1500"},
       "(r1) UPDATE /interfaces/interface[name=Ethernet3]/config/mtu"},
      {"subscribe once", {"subscribe", "--mode", "once", kCounter},
       "(r1) /interfaces/interface[name=Ethernet1]/state/counters/in-octets = "},
      // Streams end at the deadline: a device that sent nothing by then failed.
      {"subscribe stream", {"subscribe", kCounter},
       "(r1) /interfaces/interface[name=Ethernet1]/state/counters/in-octets = "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult result = gnmi(c.args);
    expectTwoFailed(result);
    std::vector<std::string> shown = timeless(result.out);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const std::string& line) {
      return line.starts_with(c.r1Line);
    })) << result.out;
    EXPECT_EQ(shown.size() % 2, 0u) << "r1 and r2 answer alike: " << result.out;
  }
}

// A device that answers with an error (a failed status, an error inside a
// subscription, results that acknowledge nothing) is that target's failure
// alone: the others are answered and reported ok, the run's status is 1.
// The probe counts such a device among the failed ones.
TEST_F(FleetTest, ADeviceThatAnswersWithAnErrorFailsAlone) {
  const struct {
    const char* fault;
    std::vector<std::string> args;
    const char* failure;  // the broken target's outcome
  } cases[] = {
      {"subscribe-error", {"subscribe", "--mode", "once", kCounter}, "simulated subscription failure"},
      {"subscribe-error", {"subscribe", kCounter}, "simulated subscription failure"},
      {"error", {"get", kCounter}, "rpc error: code = Internal desc = simulated device failure"},
      {"set-results-invalid", {"set", "--update", "/interfaces/interface[name=Ethernet3]/config/mtu=1500"},
       "the device did not acknowledge 1 of 1 operations"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args[1] + ", " + c.fault);
    auto broken = startTarget({.username = "admin", .password = kPassword, .fault = c.fault});
    ASSERT_NE(broken, nullptr);
    inventory_ = writeInventory({{"r1", r1_->address()}, {"broken", broken->address()}, {"r2", r2_->address()}});
    ProcessResult result = gnmi(c.args);
    EXPECT_EQ(result.status, 1) << result.err;
    const std::string summary = std::string("gnmi: r1: ok\ngnmi: broken: failed: ") + c.failure;
    EXPECT_NE(result.err.find(summary), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.ends_with("gnmi: r2: ok\ngnmi: 3 targets: 2 ok, 1 failed\n")) << result.err;
    for (const char* healthy : {"(r1) ", "(r2) "}) {
      EXPECT_NE(result.out.find(healthy), std::string::npos) << healthy << "\n" << result.out;
    }
  }

  auto failing = startTarget({.username = "admin", .password = kPassword, .fault = "error"});
  auto unknown = startTarget({.username = "admin", .password = kPassword, .fault = "unknown-path"});
  ASSERT_TRUE(failing && unknown);
  inventory_ = writeInventory({{"r1", r1_->address()},
                               {"failing", failing->address()},
                               {"unknown", unknown->address()},
                               {"r2", r2_->address()}});
  ProcessResult probe = gnmi({"probe"});
  EXPECT_EQ(probe.status, 0) << probe.err;
  for (const char* record : {"msg=\"r1: 0 errors\"", "msg=\"failing: 1 errors\"", "msg=\"unknown: 1 errors\"",
                             "msg=\"r2: 0 errors\"", "msg=\"2 errors\"\n", "msg=\"50 percent failed\"\n"}) {
    EXPECT_NE(probe.err.find(record), std::string::npos) << record << "\n" << probe.err;
  }
}

// However many targets run at once, the answers and the summary are the same.
TEST_F(FleetTest, ParallelOneAndSixtyFourGiveTheSameResults) {
  ProcessResult one = gnmi({"get", "--parallel", "1", "/interfaces/interface[name=*]/config/mtu"});
  ProcessResult many = gnmi({"get", "--parallel", "64", "/interfaces/interface[name=*]/config/mtu"});
  expectTwoFailed(one);
  expectTwoFailed(many);
  EXPECT_FALSE(one.out.empty());
  EXPECT_EQ(timeless(one.out), timeless(many.out));
  EXPECT_EQ(one.err.substr(one.err.find("gnmi: r1: ok")), many.err.substr(many.err.find("gnmi: r1: ok")));
}

TEST_F(FleetTest, JsonLinesCarryTheTarget) {
  ProcessResult result = gnmi({"get", "--format", "json", "/interfaces/interface[name=*]/config/mtu"});
  expectTwoFailed(result, false);
  simdjson::dom::parser parser;
  std::map<std::string, int> perTarget;
  for (const std::string& line : OutputLines(result.out)) {
    simdjson::dom::element doc;
    ASSERT_FALSE(parser.parse(line).get(doc)) << line;
    ++perTarget[std::string(std::string_view(doc["target"]))];
    EXPECT_GT(int64_t(doc["timestamp"]), 0) << line;
  }
  EXPECT_EQ(perTarget.size(), 2u) << result.out;
  EXPECT_EQ(perTarget["r1"], perTarget["r2"]) << result.out;
}

// The change is checked once and, with --dry-run, printed once: neither is
// any target's, so neither is labelled, and nothing is sent.
TEST_F(FleetTest, SetChecksOnceAndADryRunPrintsOnce) {
  ProcessResult dry = gnmi({"set", "--dry-run", "--update", "/interfaces/interface[name=Ethernet3]/config/mtu=1500"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  EXPECT_TRUE(dry.out.starts_with("update {\n")) << dry.out;
  EXPECT_EQ(dry.out.find("(r1)"), std::string::npos) << dry.out;

  ProcessResult invalid = gnmi({"set", "--update", "/interfaces/interface[name=Ethernet3]/config/mtu=\"big\""});
  EXPECT_EQ(invalid.status, 1);
  EXPECT_EQ(invalid.out, "");
  EXPECT_TRUE(invalid.err.ends_with("gnmi: 1 violation of the model; nothing was sent\n")) << invalid.err;
  EXPECT_EQ(std::count(invalid.err.begin(), invalid.err.end(), '\n'), 2) << invalid.err;
  EXPECT_EQ(r1_->setCalls() + r2_->setCalls(), 0u);
}

TEST_F(FleetTest, PollTakesOneTarget) {
  ProcessResult result = gnmi({"subscribe", "--mode", "poll", kCounter}, {.stdinText = "\n"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "gnmi: subscribe: --mode poll takes one target\n");
}

// A device that goes away mid-stream and comes back on the same port: with
// --retry its stream is opened again (and the note says so) while the other
// device's stream goes on; SIGINT ends both with status 0.
TEST_F(FleetTest, RetryReopensAStreamThatADeviceDropped) {
  inventory_ = writeInventory({{"r1", r1_->address()}, {"r2", r2_->address()}});
  const std::string r2Address = r2_->address();
  ProcessResult result;
  std::thread run([&] {
    result = gnmi({"subscribe", "--retry", "--timeout", "20s", "--stream-mode", "sample", "--sample-interval",
                   "100ms", kCounter},
                  {.signal = SIGINT, .signalAfter = 3s});
  });
  // Dropped once its stream is open, however slowly the command starts.
  const auto openBy = std::chrono::steady_clock::now() + 2s;
  while (r2_->lastMetadata().empty() && std::chrono::steady_clock::now() < openBy) std::this_thread::sleep_for(20ms);
  std::this_thread::sleep_for(200ms);
  r2_.reset();  // its stream ends with CANCELLED
  auto back = gnmitarget::Target::Start({.address = r2Address, .username = "admin", .password = kPassword});
  ASSERT_TRUE(back.ok()) << back.error().message();
  ASSERT_FALSE((*back)->SetInterfaceCounter("Ethernet1", "in-octets", 777));
  run.join();

  EXPECT_EQ(result.status, 0) << result.err;
  const std::regex note(R"(gnmi: \(r2\) the stream failed: .*; subscribing again in \d+ms\n)");
  EXPECT_TRUE(std::regex_search(result.err, note))
      << result.err;
  EXPECT_EQ(result.err.find("(r1)"), std::string::npos) << result.err;
  EXPECT_TRUE(result.err.ends_with("gnmi: r1: ok\ngnmi: r2: ok\ngnmi: 2 targets: 2 ok, 0 failed\n")) << result.err;
  EXPECT_NE(result.out.find("(r2) /interfaces/interface[name=Ethernet1]/state/counters/in-octets = 777\n"),
            std::string::npos)
      << result.out;
  std::vector<std::string> r1Lines;
  for (const std::string& line : OutputLines(result.out)) {
    if (line.find("] (r1) ") != std::string::npos) r1Lines.push_back(line);
  }
  EXPECT_GE(r1Lines.size(), 8u) << result.out;
}

// A device that fails each stream right after its first updates is asked
// again ever more slowly, as one that never answers would be, not every
// 250 ms; the other device's stream goes on.
TEST_F(FleetTest, RetryWaitsLongerForADeviceThatFailsRightAfterAnswering) {
  auto failing = startTarget({.username = "admin", .password = kPassword, .fault = "subscribe-error"});
  ASSERT_NE(failing, nullptr);
  inventory_ = writeInventory({{"r1", r1_->address()}, {"failing", failing->address()}});
  ProcessResult result = gnmi({"subscribe", "--retry", "--timeout", "20s", kCounter},
                              {.signal = SIGINT, .signalAfter = 1500ms});
  EXPECT_EQ(result.status, 0) << result.err;
  static const std::regex note(R"(gnmi: \(failing\) the stream failed: .*simulated subscription failure.*; subscribing again in (\d+)ms\n)");
  std::vector<std::string> waits;
  for (auto it = std::sregex_iterator(result.err.begin(), result.err.end(), note); it != std::sregex_iterator(); ++it) {
    waits.push_back((*it)[1]);
  }
  ASSERT_GE(waits.size(), 2u) << result.err;
  const std::vector<std::string> expected = {"250", "500", "1000", "2000"};
  for (size_t i = 0; i < waits.size(); ++i) EXPECT_EQ(waits[i], expected.at(i)) << result.err;
  EXPECT_NE(result.out.find("(failing) /interfaces/interface[name=Ethernet1]/state/counters/in-octets = "),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("(r1) /interfaces/interface[name=Ethernet1]/state/counters/in-octets = "),
            std::string::npos)
      << result.out;
}

// A failure's hint is for the settings of its own target: plaintext meeting
// a TLS device, and (second, where the first target's settings would give no
// hint) TLS meeting a plaintext one.
TEST_F(FleetTest, EachFailureHintsAtItsOwnTargetsSettings) {
  auto tls = startTarget({.tlsCert = testsupport::CertPath("server.pem"),
                          .tlsKey = testsupport::CertPath("server-key.pem")});
  ASSERT_NE(tls, nullptr);
  inventory_ = ::testing::TempDir() + "fleet-hints.toml";
  {
    std::ofstream out(inventory_, std::ios::trunc);
    out << "[targets.plain]\naddress = \"" << tls->address() << "\"\nusername = \"\"\n"
        << "[targets.secure]\naddress = \"" << r1_->address() << "\"\nusername = \"\"\ntls = true\n"
        << "ca-file = \"" << testsupport::CertPath("ca.pem") << "\"\n";
  }
  ::chmod(inventory_.c_str(), 0600);
  ProcessResult result = gnmi({"capabilities"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(std::regex_search(result.err, std::regex(R"(gnmi: \(plain\) .*\(hint: the device may speak TLS)")))
      << result.err;
  EXPECT_TRUE(std::regex_search(result.err, std::regex(R"(gnmi: \(secure\) .*\(hint: the device may not speak TLS)")))
      << result.err;
  // The summary repeats each report as it was, its hint once.
  const std::regex summary(R"(gnmi: plain: failed: [^\n]*TLS: try --tls, with --ca-file for its CA\)\n)");
  EXPECT_TRUE(std::regex_search(result.err, summary))
      << result.err;
}

}  // namespace
}  // namespace e2e
