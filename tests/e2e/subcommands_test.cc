// gnmi's subcommands as processes against the device simulator: their output
// on standard output, errors on standard error, exit statuses, and the
// secret in none of them.
#include <gtest/gtest.h>
#include <signal.h>
#include <simdjson.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

#include "tests/support/certs.h"
#include "tests/support/runProcess.h"
#include "tests/support/targetFixture.h"
#include "tools/gnmi-target/target.h"

namespace e2e {

using testsupport::BinaryPath;
using testsupport::CertPath;
using testsupport::OutputLines;
using testsupport::ProcessInput;
using testsupport::ProcessResult;
using testsupport::RunProcess;

namespace {

using namespace std::chrono_literals;

// Runs the gnmi binary as a child process and checks its exit status and both output streams,
// mostly by exact text. A test calls start() to put a simulator in target_, then gnmi(), which
// adds the password file and the simulator's address to the arguments and hands back the process
// result. Tests that need another password or a redirected output build the argument vector
// themselves and call RunProcess. The tests expect status 2 for unusable arguments and 1 for a
// refused request or a failed write. Subscription text goes through expectSubscriptionLines, which
// knows the line format.
constexpr const char* kPassword = "Pa55-subcommand-secret";
// The regular expression in expectSubscriptionLines spells out this same path, so the two have to
// change together.
constexpr const char* kCounter = "/interfaces/interface[name=Ethernet1]/state/counters/in-octets";

class SubcommandTest : public testsupport::TargetFixture {
 protected:
  SubcommandTest() : TargetFixture(kPassword) {}

  // May be called more than once in a test: the new simulator is running before the assignment to
  // target_ destroys the former one. Addresses taken from target_ earlier are stale after that.
  void start(gnmitarget::TargetOptions options = {}) {
    // Options that name no user get the fixture's credentials, so a test can set just encodings or
    // a fault. A test that does name a user has to give its password as well, since neither is
    // filled in then.
    if (options.username.empty()) {
      options.username = "admin";
      options.password = kPassword;
    }
    target_ = startTarget(options);
    ASSERT_NE(target_, nullptr);
  }

  // gnmi SUBCOMMAND ARGS... against the target, with its password file.
  ProcessResult gnmi(const std::vector<std::string>& args, const ProcessInput& input = {},
                     std::chrono::milliseconds limit = 30s) {
    // The extra flags go on a copy and at the end, because the subcommand has to stay the first
    // word.
    std::vector<std::string> argv = args;
    // c_str() gives both elements the type const char*; a literal next to a std::string would
    // leave the braced list without one element type to deduce.
    for (std::string extra : {"--password-file", passwordFile_.c_str()}) argv.push_back(extra);
    // An address in args wins over the simulator's own, which lets the TLS test dial localhost by
    // name. Before start() there is no target_, and no address is added.
    if (target_ != nullptr && std::find(args.begin(), args.end(), "--address") == args.end()) {
      argv.push_back("--address");
      argv.push_back(target_->address());
    }
    // runGnmi takes the time limit before the input, the reverse of this method's parameter order.
    return runGnmi(argv, limit, input);
  }

  std::unique_ptr<gnmitarget::Target> target_;
};

// ----- capabilities ----------------------------------------------------------------

TEST_F(SubcommandTest, CapabilitiesAsTextAndJson) {
  start();
  ProcessResult text = gnmi({"capabilities"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The expected prefix stops at the parenthesis, so the number of models is left open.
  EXPECT_TRUE(text.out.starts_with("gNMI version: 0.7.0\nEncodings: JSON JSON_IETF PROTO\nModels (")) << text.out;
  EXPECT_NE(text.out.find("\n  openconfig-interfaces 2.4.3, OpenConfig working group\n"), std::string::npos) << text.out;

  ProcessResult json = gnmi({"capabilities", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  ASSERT_EQ(OutputLines(json.out).size(), 1u) << json.out;
  // A simdjson document lives in its parser's memory: the parser has to outlive doc, and its next
  // parse invalidates what doc refers to.
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  // get() returns an error code, zero for success, hence ASSERT_FALSE on a parse that should work.
  // The conversions below throw when a member is missing or has another type, which gtest reports
  // as a failure.
  ASSERT_FALSE(parser.parse(json.out).get(doc)) << json.out;
  EXPECT_EQ(std::string_view(doc["gnmi_version"]), "0.7.0");
  EXPECT_EQ(simdjson::dom::array(doc["supported_encodings"]).size(), 3u);
  EXPECT_EQ(std::string_view(doc["supported_models"].at(0)["name"]), "openconfig-interfaces");
}

// ----- get -------------------------------------------------------------------------

TEST_F(SubcommandTest, GetAsTextAndJsonLines) {
  start();
  ProcessResult text = gnmi({"get", "/interfaces/interface[name=Ethernet3]/config/mtu",
                             "/interfaces/interface[name=Ethernet1]/state/oper-status"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The whole output is compared, so the lines must also come in the order of the operands.
  EXPECT_EQ(text.out,
            "/interfaces/interface[name=Ethernet3]/config/mtu = 9214\n"
            "/interfaces/interface[name=Ethernet1]/state/oper-status = UP\n");
  EXPECT_EQ(text.err, "");

  // --prefix and --origin go into the request; a multi-line JSON value is indented.
  ProcessResult prefixed = gnmi({"get", "--prefix", "/interfaces/interface[name=Ethernet3]", "--encoding",
                                 "json_ietf", "config"});
  ASSERT_EQ(prefixed.status, 0) << prefixed.err;
  // The printed path is the prefix joined with the relative operand:
  // "/interfaces/interface[name=Ethernet3]" and "config" give ".../config". The two spaces after
  // the line break are the indentation.
  EXPECT_TRUE(prefixed.out.starts_with("/interfaces/interface[name=Ethernet3]/config = {\n  \"openconfig-interfaces:"))
      << prefixed.out;

  ProcessResult json = gnmi({"get", "--format", "json", "/interfaces/interface[name=*]/config/mtu"});
  ASSERT_EQ(json.status, 0) << json.err;
  std::vector<std::string> objects = OutputLines(json.out);
  ASSERT_FALSE(objects.empty());
  simdjson::dom::parser parser;
  // Updates are summed over all output lines, so the test does not depend on how the device groups
  // them into notifications.
  size_t updates = 0;
  for (const std::string& line : objects) {
    simdjson::dom::element doc;
    ASSERT_FALSE(parser.parse(line).get(doc)) << line;
    EXPECT_GT(int64_t(doc["timestamp"]), 0);
    for (simdjson::dom::element update : simdjson::dom::array(doc["updates"])) {
      EXPECT_TRUE(std::string_view(update["path"]).ends_with("]/config/mtu")) << line;
      // 64-bit integers travel as strings, as RFC 7951 has them.
      EXPECT_GT(std::stoll(std::string(std::string_view(update["value"]))), 0) << line;
      ++updates;
    }
  }
  // The wildcard matches one mtu per interface, and the example device has six interfaces, the
  // same number GetTreeIsTheDecodedInterfacesModel expects.
  EXPECT_EQ(updates, 6u);
}

TEST_F(SubcommandTest, GetTreeIsTheDecodedInterfacesModel) {
  struct Case {
    const char* name;
    gnmitarget::TargetOptions options;
    size_t interfaces;
  };
  const Case cases[] = {
      {"the example device", {}, 6},
      {"10,000 interfaces", {.interfaces = 10000}, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the simulator of the case before it.
    start(c.options);
    ProcessResult tree = gnmi({"get", "--format", "tree", "/interfaces/interface[name=*]/config/mtu"});
    // Failure messages are cut to 2000 characters, because the output for 10,000 interfaces would
    // flood the test log.
    ASSERT_EQ(tree.status, 0) << tree.err.substr(0, 2000);
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    ASSERT_FALSE(parser.parse(tree.out).get(doc)) << tree.out.substr(0, 2000);
    simdjson::dom::array interfaces = doc["openconfig-interfaces:interfaces"]["interface"];
    EXPECT_EQ(interfaces.size(), c.interfaces);
    // The tree gives the mtu as a JSON number, so it converts to int64_t directly. The json format
    // gives the same leaf as a string, which GetAsTextAndJsonLines has to pass through stoll.
    EXPECT_GT(int64_t(interfaces.at(0)["config"]["mtu"]), 0);
  }
}

// The whole model is the tree's: an interface's type (an iana-if-type
// identity) decodes with the rest of its configuration.
TEST_F(SubcommandTest, GetTreeDecodesAWholeConfiguration) {
  start();
  ProcessResult tree = gnmi({"get", "--format", "tree", "/interfaces/interface[name=Ethernet1]/config"});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_EQ(tree.err, "");
  // The identity's value carries its module name in front, as RFC 7951 writes identities from
  // another module.
  EXPECT_NE(tree.out.find("\"type\": \"iana-if-type:ethernetCsmacd\""), std::string::npos) << tree.out;
  EXPECT_NE(tree.out.find("\"mtu\": 1500"), std::string::npos) << tree.out;
}

TEST_F(SubcommandTest, GetFailures) {
  start();
  ProcessResult malformed = gnmi({"get", "/interfaces/interface[name=Ethernet1"});
  EXPECT_EQ(malformed.status, 2);
  // The message quotes the path from the unclosed bracket on, not the whole operand.
  EXPECT_EQ(malformed.err, "gnmi: failed to find ']' in \"[name=Ethernet1\"\n");
  // Empty metadata shows that the path was rejected before anything reached the device. This check
  // has to come before the wrong-password run below, which does send a request.
  EXPECT_TRUE(target_->lastMetadata().empty()) << "a request was sent";

  ProcessResult noPath = gnmi({"get"});
  EXPECT_EQ(noPath.status, 2) << noPath.err;

  // gnmi() would add the file with the right password, so this run names its own password and
  // address and goes to RunProcess directly.
  ProcessResult refused = RunProcess({BinaryPath("gnmi"), "get", "/interfaces", "--address", target_->address(),
                                      "--password", "wrong-password"},
                                     30s);
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.err.starts_with("gnmi: rpc error: code = Unauthenticated desc = ")) << refused.err;
  EXPECT_EQ(refused.out, "");
}

// An answer that could not be written (a full disk) is not an answer shown:
// status 1 and the reason, never a silent 0.
TEST_F(SubcommandTest, AnAnswerThatCannotBeWrittenIsStatusOne) {
  start();
  // Capabilities and three of get's formats are run one by one, so that a format with its own way
  // of writing cannot lose the error unnoticed.
  const std::vector<std::vector<std::string>> commands = {
      {"capabilities"}, {"get", kCounter}, {"get", "--format", "json", kCounter}, {"get", "--format", "tree", kCounter}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(::testing::PrintToString(command));
    // After -c and the script, the shell takes "sh" as $0 and the remaining words as "$@", so no
    // argument needs quoting. exec replaces the shell with gnmi, which makes the status gnmi's
    // own. Linux's /dev/full fails writes with ENOSPC, the error text expected below.
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" > /dev/full", "sh", BinaryPath("gnmi")};
    argv.insert(argv.end(), command.begin(), command.end());
    // The command runs under the shell rather than through gnmi(), so the flags gnmi() would add
    // are given here.
    argv.insert(argv.end(), {"--password-file", passwordFile_, "--address", target_->address()});
    ProcessResult full = RunProcess(argv, 30s);
    EXPECT_EQ(full.status, 1) << full.err;
    EXPECT_EQ(full.err, "gnmi: standard output: No space left on device\n");
  }
}

TEST_F(SubcommandTest, GetOverTlsWithACaFile) {
  start({.tlsCert = CertPath("server.pem"), .tlsKey = CertPath("server-key.pem")});
  // With this address among the arguments gnmi() leaves out the simulator's own, and the client
  // dials the server by name.
  const std::string address = "localhost:" + std::to_string(target_->port());
  ProcessResult ok = gnmi({"get", "--address", address, "--ca-file", CertPath("ca.pem"),
                           "/interfaces/interface[name=Ethernet3]/config/mtu"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "/interfaces/interface[name=Ethernet3]/config/mtu = 9214\n");

  // The server's certificate is checked against an authority that did not sign it, so the
  // handshake fails and the RPC ends as Unavailable, with status 1 rather than a usage error.
  ProcessResult untrusted = gnmi({"get", "--address", address, "--ca-file", CertPath("other-ca.pem"), "/interfaces"});
  EXPECT_EQ(untrusted.status, 1);
  EXPECT_NE(untrusted.err.find("code = Unavailable"), std::string::npos) << untrusted.err;
  // The way out of a certificate no trusted authority signed is named.
  ProcessResult unknownCa = gnmi({"get", "--address", address, "--tls", "/interfaces"});
  EXPECT_EQ(unknownCa.status, 1);
  EXPECT_NE(unknownCa.err.find("certificate verify failed"), std::string::npos) << unknownCa.err;
  EXPECT_NE(unknownCa.err.find("give --ca-file"), std::string::npos) << unknownCa.err;
}

// An encoding the device refuses is followed by the ones it offers and the
// one to try, as each subcommand takes them.
TEST_F(SubcommandTest, AnEncodingErrorNamesTheEncodingsTheDeviceOffers) {
  start({.encodings = {"json", "json_ietf"}});
  const std::string offers = "; the device offers the encodings json, json_ietf: try --encoding json_ietf\n";
  // The first element spells out its type because the loop deduces the list's element type from
  // it; the second is then converted to match.
  for (const std::vector<std::string>& command : {std::vector<std::string>{"get"}, {"subscribe", "--mode", "once"}}) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> args = command;
    args.push_back(kCounter);
    ProcessResult refused = gnmi(args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("unsupported encoding"), std::string::npos) << refused.err;
    EXPECT_TRUE(refused.err.ends_with(offers)) << refused.err;
    // The same arguments run again with only the suggested flag added, which proves that following
    // the hint works.
    args.insert(args.end(), {"--encoding", "json_ietf"});
    ProcessResult asked = gnmi(args);
    EXPECT_EQ(asked.status, 0) << asked.err;
    // The searched text begins inside the path, so it fits get's lines and also subscribe's, which
    // have a time in front.
    EXPECT_NE(asked.out.find("/state/counters/in-octets = "), std::string::npos) << asked.out;
  }
}

// The probe that can only fail against a device refusing PROTO decodes the
// same answer when told to ask for JSON_IETF.
TEST_F(SubcommandTest, ProbeWithJsonIetfAgainstADeviceThatRefusesProto) {
  start({.encodings = {"json", "json_ietf"}});
  // An empty encoding stands for no --encoding flag at all. That run is the one expected to count
  // an error.
  for (const auto& [encoding, errors] : {std::pair<std::string, std::string>{"", "1 errors"},
                                         {"json_ietf", "0 errors"}}) {
    SCOPED_TRACE(encoding.empty() ? "proto" : encoding);
    std::vector<std::string> args = {"probe"};
    if (!encoding.empty()) args.insert(args.end(), {"--encoding", encoding});
    ProcessResult result = gnmi(args);
    // The probe exits with 0 even when it counts an error; the count in its log record on standard
    // error is what tells the two runs apart.
    EXPECT_EQ(result.status, 0);
    // The opening quote is part of the search, so "1 errors" cannot match the tail of "11 errors".
    EXPECT_NE(result.err.find("msg=\"" + errors + "\""), std::string::npos) << result.err;
  }
}

// ----- subscribe -------------------------------------------------------------------

// Every line a whole subscription line: nothing cut off when it ended.
void expectSubscriptionLines(const std::string& out, size_t atLeast) {
  // Static, so the expression is compiled once for all calls. The value may be bare or quoted
  // digits, and regex_match below needs the whole line to fit, so a truncated path or a stray
  // suffix fails.
  static const std::regex line(R"(\[\d{4}-\d\d-\d\dT[\d:.]+Z\] /interfaces/interface\[name=Ethernet1\]/state/counters/in-octets = "?\d+"?)");
  std::vector<std::string> all = OutputLines(out);
  // atLeast is a lower bound, because the number of samples in a stream depends on timing. Callers
  // that know the exact number compare it themselves.
  EXPECT_GE(all.size(), atLeast) << out;
  // The empty() test comes first because back() on an empty string is undefined. A missing final
  // newline means the last line was cut off.
  EXPECT_TRUE(out.empty() || out.back() == '\n') << out;
  for (const std::string& one : all) EXPECT_TRUE(std::regex_match(one, line)) << one;
}

// The same leaves look the same in get and subscribe: the subscription
// lines' rendering in text, RFC 7951 typing in JSON (64-bit integers as
// strings).
TEST_F(SubcommandTest, GetAndSubscribeShowTheSameLeavesAlike) {
  start();
  const std::vector<std::string> leaves = {"/interfaces/interface[name=Ethernet1]/state/oper-status",
                                           "/interfaces/interface[name=Ethernet3]/config/mtu",
                                           "/interfaces/interface[name=Ethernet1]/config/enabled"};
  ProcessResult get = gnmi({"get", leaves[0], leaves[1], leaves[2]});
  ASSERT_EQ(get.status, 0) << get.err;
  std::vector<std::string> subscribed;
  const ProcessResult once = gnmi({"subscribe", "--mode", "once", leaves[0], leaves[1], leaves[2]});
  for (const std::string& line : OutputLines(once.out)) {
    // A line reads "[time] path = value". The first "] " closes the time, since a key's bracket
    // inside these paths is followed by a slash, not a space.
    subscribed.push_back(line.substr(line.find("] ") + 2));  // after the time
  }
  // Both lists are sorted, so the test compares the leaves and their rendering but not the order
  // of arrival.
  std::sort(subscribed.begin(), subscribed.end());
  std::vector<std::string> got = OutputLines(get.out);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, subscribed);
  EXPECT_NE(get.out.find("oper-status = UP\n"), std::string::npos) << get.out;

  // Maps each path to its value's JSON text. Lines without updates, such as the sync response that
  // ends a once subscription, are skipped, so output from get and subscribe can be compared
  // directly.
  auto values = [](const std::string& out) {
    std::map<std::string, std::string> byPath;
    simdjson::dom::parser parser;
    for (const std::string& line : OutputLines(out)) {
      simdjson::dom::element doc;
      if (parser.parse(line).get(doc) || doc["updates"].error()) continue;
      for (simdjson::dom::element update : simdjson::dom::array(doc["updates"])) {
        // minify keeps the JSON spelling, so a quoted 9214 and a bare one stay different. Both
        // strings are copied out before the next parse reuses the parser's memory.
        byPath[std::string(std::string_view(update["path"]))] = simdjson::minify(update["value"]);
      }
    }
    return byPath;
  };
  const auto fromGet = values(gnmi({"get", "--format", "json", leaves[0], leaves[1], leaves[2]}).out);
  const auto fromSubscribe =
      values(gnmi({"subscribe", "--mode", "once", "--format", "json", leaves[0], leaves[1], leaves[2]}).out);
  EXPECT_EQ(fromGet, fromSubscribe);
  EXPECT_EQ(fromGet.at(leaves[1]), "\"9214\"");
  EXPECT_EQ(fromGet.at(leaves[2]), "true");
}

// Paths as operands and with --path, an origin in front of a path, modes in
// the spellings other clients use, and the combinations that mean nothing.
TEST_F(SubcommandTest, PathsOriginsAndModeSpellings) {
  start();
  const std::string mtu = "/interfaces/interface[name=Ethernet3]/config/mtu";
  ProcessResult both = gnmi({"get", "--path", mtu, "--path", "openconfig:" + std::string(kCounter), kCounter});
  ASSERT_EQ(both.status, 0) << both.err;
  // Operands and --path values add up. The counter is asked for twice, once with an origin and
  // once without, and both answers are printed: three paths, three lines.
  EXPECT_EQ(OutputLines(both.out).size(), 3u) << both.out;
  ProcessResult prototext = gnmi({"get", "--format", "prototext", "--path", "openconfig:" + mtu});
  ASSERT_EQ(prototext.status, 0) << prototext.err;
  // uint_val is the protobuf field for a native unsigned value, so the leaf did not arrive wrapped
  // in JSON.
  EXPECT_NE(prototext.out.find("uint_val: 9214"), std::string::npos) << prototext.out;

  // The stream rows carry a short --timeout because a stream has no end of its own; the once rows
  // need none.
  const std::vector<std::vector<std::string>> spellings = {
      {"--mode", "ONCE"},
      {"--mode", "Once", "--path", kCounter},
      {"--mode", "STREAM", "--stream-mode", "ON_CHANGE", "--timeout", "300ms"},
      {"--stream-mode", "Target_Defined", "--timeout", "300ms"},
      {"--stream-mode", "sample", "--sample-interval", "0", "--timeout", "300ms"}};
  for (const std::vector<std::string>& spelled : spellings) {
    SCOPED_TRACE(::testing::PrintToString(spelled));
    std::vector<std::string> args = {"subscribe"};
    args.insert(args.end(), spelled.begin(), spelled.end());
    // The counter is added as an operand unless the row's third word is already --path. {"--mode",
    // "ONCE"} has two words and gets it; the "Once" row does not. The size test guards the index,
    // and a new row with --path elsewhere would subscribe to the counter twice.
    if (spelled.size() < 3 || spelled[2] != "--path") args.push_back(kCounter);
    ProcessResult result = gnmi(args);
    EXPECT_EQ(result.status, 0) << result.err;
    expectSubscriptionLines(result.out, 1);
  }
  const struct {
    std::vector<std::string> args;
    std::string error;
  } refused[] = {
      {{"subscribe", "--mode", "once", "--stream-mode", "sample", kCounter},
       "gnmi: --stream-mode: applies to --mode stream only\n"},
      {{"subscribe", "--path", "a:/x", "--path", "b:/y"},
       "gnmi: subscribe: every path of a subscription takes the same origin\n"},
      {{"get"}, "gnmi: give at least one path, as an operand or with --path\n"},
  };
  for (const auto& c : refused) {
    ProcessResult result = gnmi(c.args);
    EXPECT_EQ(result.status, 2);
    // The whole of standard error is compared, so a second message or a usage text after the error
    // would fail.
    EXPECT_EQ(result.err, c.error);
  }
}

TEST_F(SubcommandTest, SubscribeOnceEndsByItself) {
  start();
  ProcessResult text = gnmi({"subscribe", "--mode", "once", kCounter});
  EXPECT_EQ(text.status, 0) << text.err;
  expectSubscriptionLines(text.out, 1);
  EXPECT_EQ(OutputLines(text.out).size(), 1u);

  ProcessResult json = gnmi({"subscribe", "--mode", "once", "--format", "json", kCounter});
  EXPECT_EQ(json.status, 0) << json.err;
  // JSON shows the sync response as an object of its own after the update, hence two lines where
  // the text format printed one.
  ASSERT_EQ(OutputLines(json.out).size(), 2u) << json.out;
  EXPECT_EQ(OutputLines(json.out)[1], R"({"sync_response":true})");
  ProcessResult prototext = gnmi({"subscribe", "--mode", "once", "--format", "prototext", kCounter});
  EXPECT_EQ(prototext.status, 0) << prototext.err;
  EXPECT_TRUE(prototext.out.starts_with("update {\n")) << prototext.out;
  EXPECT_TRUE(prototext.out.ends_with("sync_response: true\n")) << prototext.out;
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  ASSERT_FALSE(parser.parse(OutputLines(json.out)[0]).get(doc)) << json.out;
  EXPECT_EQ(std::string_view(doc["updates"].at(0)["path"]), kCounter);
}

// Input that is not a terminal gets no prompt, so the output is data alone.
TEST_F(SubcommandTest, SubscribePollGivesARoundPerInputLineAndEndsWithTheInput) {
  start();
  ProcessResult result = gnmi({"subscribe", "--mode", "poll", kCounter}, {.stdinText = "\n\n"}, 20s);
  EXPECT_EQ(result.status, 0) << result.err;
  expectSubscriptionLines(result.out, 3);
  EXPECT_EQ(OutputLines(result.out).size(), 3u) << result.out;  // the first round and one per line
}

// A signal ends a poll subscription that waits at its prompt for input.
TEST_F(SubcommandTest, SubscribePollWaitingForInputEndsOnASignal) {
  start();
  ProcessResult result =
      gnmi({"subscribe", "--mode", "poll", kCounter}, {.stdinText = "", .signal = SIGINT, .signalAfter = 1s}, 20s);
  EXPECT_EQ(result.status, 0) << result.err;
  // The first round comes without an input line, so its output is there before the signal arrives
  // after one second.
  expectSubscriptionLines(result.out, 1);
}

TEST_F(SubcommandTest, SubscribeStreamEndsCleanlyOnTimeoutAndOnSignals) {
  start();
  // No --mode is given, so this also relies on stream being the default.
  const std::vector<std::string> sample = {"subscribe", "--stream-mode", "sample", "--sample-interval", "100ms",
                                           kCounter};
  std::vector<std::string> timed = sample;
  timed.insert(timed.end(), {"--timeout", "1s"});
  auto begin = std::chrono::steady_clock::now();
  ProcessResult byTimeout = gnmi(timed, {}, 20s);
  // Well below the 20 s process limit, so the run must have ended by its own 1 s timeout, with
  // room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
  EXPECT_EQ(byTimeout.status, 0) << byTimeout.err;
  EXPECT_EQ(byTimeout.err, "");
  // One second at 100 ms allows for about ten samples; asking for three tolerates slow starts.
  expectSubscriptionLines(byTimeout.out, 3);

  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    // This run has no --timeout, so the signal is what ends it. At 1500 ms about fifteen samples
    // are possible and three are required.
    ProcessResult bySignal = gnmi(sample, {.signal = signal, .signalAfter = 1500ms}, 20s);
    EXPECT_EQ(bySignal.status, 0) << bySignal.err;
    EXPECT_EQ(bySignal.err, "");
    expectSubscriptionLines(bySignal.out, 3);
  }
}

TEST_F(SubcommandTest, SubscribeFailures) {
  start();
  ProcessResult malformed = gnmi({"subscribe", "/interfaces/interface[name="});
  EXPECT_EQ(malformed.status, 2);
  EXPECT_NE(malformed.err.find("failed to find"), std::string::npos) << malformed.err;
  ProcessResult badPrefix = gnmi({"subscribe", "--prefix", "/interfaces/interface[name", kCounter});
  EXPECT_EQ(badPrefix.status, 2);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(badPrefix.err.rfind("gnmi: --prefix: failed to find", 0), 0u) << badPrefix.err;
  ProcessResult badMode = gnmi({"subscribe", "--mode", "sideways", kCounter});
  EXPECT_EQ(badMode.status, 2);
  EXPECT_EQ(badMode.err, "gnmi: --mode: must be one of once, poll, stream\n");
  // Covers the three runs above at once, and so has to stay ahead of the refused run below, which
  // reaches the device.
  EXPECT_TRUE(target_->lastMetadata().empty()) << "a request was sent";

  ProcessResult refused = RunProcess({BinaryPath("gnmi"), "subscribe", "--mode", "once", kCounter, "--address",
                                      target_->address(), "--password", "wrong-password"},
                                     30s);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("code = Unauthenticated"), std::string::npos) << refused.err;

  // An error response ends the process with a fatal record, after the lines before it.
  start({.fault = "subscribe-error"});
  ProcessResult errorResponse = gnmi({"subscribe", kCounter});
  EXPECT_EQ(errorResponse.status, 1);
  EXPECT_NE(errorResponse.err.find("level=fatal msg=\"simulated subscription failure\""), std::string::npos)
      << errorResponse.err;
  expectSubscriptionLines(errorResponse.out, 1);
}

}  // namespace
}  // namespace e2e
