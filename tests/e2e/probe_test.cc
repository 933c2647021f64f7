// The gnmi binary as a process against the device simulator, checking its
// records on standard error and its exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "tests/support/certs.h"
#include "tests/support/runProcess.h"
#include "tools/gnmi-target/target.h"

namespace e2e {

using testsupport::BinaryPath;
using testsupport::CertPath;
using testsupport::ProcessResult;
using testsupport::RunProcess;

namespace {

using namespace std::chrono_literals;

// One log line of the binary under test. The time is matched but not kept. A line that does not
// fit the layout gets the level "unparsed" and its whole text as msg.
struct Record {
  std::string level;
  std::string msg;
};

// Reads the key=value layout: time=... level=... msg=... per line.
std::vector<Record> parseRecords(const std::string& text) {
  // Group 1 is the level, group 2 the whole msg token, and group 3 the text between the quotes,
  // which is set only when msg is quoted. A bare msg may be empty.
  static const std::regex line(R"(^time=\S+ level=(\w+) msg=(\"((?:[^"\\]|\\.)*)\"|\S*)$)");
  std::vector<Record> records;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts: end becomes the text's size, start goes one past
    // it, and the loop ends.
    if (end == std::string::npos) end = text.size();
    std::string one = text.substr(start, end - start);
    start = end + 1;
    // The match holds iterators into one, so one has to be a named string that lives as long as
    // match is read.
    std::smatch match;
    if (!std::regex_match(one, match, line)) {
      // Stray output is kept as a record and not skipped, so it upsets the record counts that the
      // tests check.
      records.push_back({"unparsed", one});
      continue;
    }
    std::string msg = match[3].matched ? match[3].str() : match[2].str();
    std::string unquoted;
    for (size_t i = 0; i < msg.size(); ++i) {
      // Drops the backslash and keeps the character after it, so \" becomes a plain quote. Escapes
      // are not translated: \n would come out as the letter n.
      if (msg[i] == '\\' && i + 1 < msg.size()) ++i;
      unquoted += msg[i];
    }
    records.push_back({match[1], unquoted});
  }
  return records;
}

// SetUp writes the password file, start brings up a simulated device, probe runs the binary
// against it, and reported checks the closing records and the status. Tests that need another way
// of passing secrets call RunProcess themselves.
class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    passwordFile_ = ::testing::TempDir() + "probe-password";
    // The temporary stream closes at the end of this statement, so the content is on file before
    // the mode changes and before the binary reads it.
    std::ofstream(passwordFile_) << kPassword << "\n";
    ::chmod(passwordFile_.c_str(), 0600);  // secret files must not be readable by others
  }

  std::unique_ptr<gnmitarget::Target> start(gnmitarget::TargetOptions options) {
    // Port 0 lets the system pick a free port, so tests must ask the target for its real address.
    // An address set by the caller is overwritten.
    options.address = "127.0.0.1:0";
    auto target = gnmitarget::Target::Start(options);
    EXPECT_TRUE(target.ok()) << target.error().message();
    // A failed start gives null after the failure is noted, so callers check for null before they
    // use the target.
    return target.ok() ? std::move(*target) : nullptr;
  }

  ProcessResult probe(const std::string& address, std::vector<std::string> extra = {},
                      std::chrono::milliseconds limit = 30s) {
    // The binary is run without a subcommand. The extra arguments go last, after the address and
    // the password file.
    std::vector<std::string> argv = {BinaryPath("gnmi"), "--address", address, "--password-file", passwordFile_};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ProcessResult result = RunProcess(argv, limit);
    // Looks for kPassword on standard error after every run made through this helper. Runs that
    // call RunProcess directly, or use another secret, need a check of their own.
    EXPECT_EQ(result.err.find(kPassword), std::string::npos) << "the password leaked: " << result.err;
    return result;
  }

  // The run's records, checked to end with the two report records in order.
  std::vector<Record> reported(const ProcessResult& result, int errors) {
    std::vector<Record> records = parseRecords(result.err);
    // The status is 0 even when errors is 1: a failed probe is told by the records, not by the
    // exit status.
    EXPECT_EQ(result.status, 0) << result.err;
    // With fewer than two records the unsigned size() - 2 below would wrap round to a huge index.
    // ADD_FAILURE does not leave the function, hence the return.
    if (records.size() < 2) {
      ADD_FAILURE() << "too few records: " << result.err;
      return records;
    }
    // Failure records come before the two report records, so a run with one error has three
    // records and its failure is records[0].
    const Record& count = records[records.size() - 2];
    const Record& percent = records.back();
    EXPECT_EQ(count.level, "debug");
    EXPECT_EQ(count.msg, std::to_string(errors) + " errors");
    EXPECT_EQ(percent.level, "debug");
    // The factor of 100 holds because a run counts as one attempt: 0 errors give "0 percent
    // failed", 1 error gives "100 percent failed".
    EXPECT_EQ(percent.msg, std::to_string(errors * 100) + " percent failed");
    return records;
  }

  static constexpr const char* kPassword = "Pa55-probe-secret";
  std::string passwordFile_;
};

TEST_F(ProbeTest, HealthyDeviceGivesExactlyTheTwoReportRecords) {
  auto target = start({.username = "admin", .password = kPassword});
  ASSERT_NE(target, nullptr);
  ProcessResult result = probe(target->address());
  std::vector<Record> records = reported(result, 0);
  EXPECT_EQ(records.size(), 2u) << result.err;
  // Pins the raw text that parseRecords is lenient about: a quoted time in whole seconds with Z or
  // an offset. The raw strings need the delimiter re because the pattern itself contains a
  // parenthesis followed by a quote, which would end a plain one.
  EXPECT_TRUE(std::regex_search(result.err, std::regex(R"re(^time="\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)" )re"
                                                       R"re(level=debug msg="0 errors"\n)re")))
      << result.err;
  // The device saw a user name although no --username was passed, so the binary supplies one by
  // default.
  base::Metadata seen = target->lastMetadata();
  EXPECT_EQ(seen.count("username"), 1u);
}

TEST_F(ProbeTest, NothingListeningIsOneFailureAndStatusZero) {
  // Declared outside the block so that it outlives the target. The target is destroyed at the
  // block's end, which leaves an address that was valid a moment ago with no listener.
  std::string address;
  {
    auto target = start({});
    ASSERT_NE(target, nullptr);
    address = target->address();
  }
  std::vector<Record> records = reported(probe(address), 1);
  // One failure record and the two report records.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].level, "debug");
  EXPECT_NE(records[0].msg.find("code = Unavailable"), std::string::npos) << records[0].msg;
}

TEST_F(ProbeTest, DeviceFailuresAreCountedOnce) {
  struct Case {
    const char* name;
    gnmitarget::TargetOptions options;
    const char* expected;  // a part of the failure record
  };
  // One failure at each stage: the device refuses the credentials, the answer arrives but cannot
  // be used, and the call itself ends in an error. In the first case the device expects "another"
  // while probe sends kPassword.
  const Case cases[] = {
      {"wrong password", {.username = "admin", .password = "another"}, "code = Unauthenticated"},
      {"undecodable answer", {.fault = "unknown-path"}, "unable to find any nodes for the given path"},
      {"device error", {.fault = "error"}, "code = Internal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = start(c.options);
    ASSERT_NE(target, nullptr);
    std::vector<Record> records = reported(probe(target->address()), 1);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NE(records[0].msg.find(c.expected), std::string::npos) << records[0].msg;
  }
}

// The password "1" also occurs in "1 errors" and "100 percent failed". If the binary blanked every
// occurrence of its password in its output, the report would be damaged and reported would fail.
TEST_F(ProbeTest, AOneCharacterPasswordLeavesTheReportIntact) {
  auto target = start({.username = "admin", .password = "another"});
  ASSERT_NE(target, nullptr);
  // Called directly because probe would add --password-file beside the --password under test.
  ProcessResult result =
      RunProcess({BinaryPath("gnmi"), "--address", target->address(), "--password", "1"}, 30s);
  std::vector<Record> records = reported(result, 1);
  ASSERT_EQ(records.size(), 3u) << result.err;
  EXPECT_NE(records[0].msg.find("code = Unauthenticated"), std::string::npos) << records[0].msg;
}

TEST_F(ProbeTest, AnswersThatDecode) {
  struct Case {
    const char* name;
    gnmitarget::TargetOptions options;
  };
  // Variations in the answer that are valid, so each must end with no errors. The first is chosen
  // through the fault field but is not a failure for the probe.
  const Case cases[] = {
      {"json_ietf values", {.fault = "json-ietf"}},
      {"prefixed notifications", {.prefixedNotifications = true}},
      {"many interfaces", {.interfaces = 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = start(c.options);
    ASSERT_NE(target, nullptr);
    ProcessResult result = probe(target->address());
    EXPECT_EQ(reported(result, 0).size(), 2u) << result.err;
  }
}

TEST_F(ProbeTest, EmptyUserNameSendsNoCredentials) {
  auto target = start({});
  ASSERT_NE(target, nullptr);
  // probe still passes --password-file, so this also shows that a password given without a user
  // name is not sent.
  reported(probe(target->address(), {"--username", ""}), 0);
  base::Metadata seen = target->lastMetadata();
  EXPECT_EQ(seen.count("username"), 0u);
  EXPECT_EQ(seen.count("password"), 0u);
}

// A device that takes a bearer token only: no user name, so no password is
// asked for, and the token alone gets the answer.
TEST_F(ProbeTest, ATokenAloneReachesADeviceThatWantsNoUserName) {
  auto target = start({.tlsCert = CertPath("server.pem"), .tlsKey = CertPath("server-key.pem"), .token = "tok-e2e"});
  ASSERT_NE(target, nullptr);
  const std::string tokenFile = ::testing::TempDir() + "probe-token";
  std::ofstream(tokenFile, std::ios::trunc) << "tok-e2e\n";
  ::chmod(tokenFile.c_str(), 0600);
  // No password option is given at all, and probe is bypassed because it would add one.
  ProcessResult result = RunProcess({BinaryPath("gnmi"), "--address", "localhost:" + std::to_string(target->port()),
                                     "--username", "", "--token-file", tokenFile, "--ca-file", CertPath("ca.pem")},
                                    30s);
  EXPECT_EQ(reported(result, 0).size(), 2u) << result.err;
  // The token is a secret too, and the check in probe looks only for kPassword.
  EXPECT_EQ(result.err.find("tok-e2e"), std::string::npos) << result.err;
}

TEST_F(ProbeTest, TlsWithACaFile) {
  auto target = start({.tlsCert = CertPath("server.pem"), .tlsKey = CertPath("server-key.pem")});
  ASSERT_NE(target, nullptr);
  std::string address = "localhost:" + std::to_string(target->port());
  reported(probe(address, {"--ca-file", CertPath("ca.pem")}), 0);

  // The same device with a CA that did not sign its certificate: the connection fails before any
  // call is made, hence Unavailable and not a refusal of the credentials.
  std::vector<Record> records = reported(probe(address, {"--ca-file", CertPath("other-ca.pem")}), 1);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_NE(records[0].msg.find("code = Unavailable"), std::string::npos) << records[0].msg;
}

TEST_F(ProbeTest, TimeoutEndsAProbeOfASilentDevice) {
  auto target = start({.fault = "silent"});
  ASSERT_NE(target, nullptr);
  auto begin = std::chrono::steady_clock::now();
  // The 300ms deadline belongs to the binary, the 20s limit to the test's process runner. The 10s
  // bound below lies between them, so a run stopped by the runner cannot pass as a working
  // timeout.
  ProcessResult result = probe(target->address(), {"--timeout", "300ms"}, 20s);
  auto took = std::chrono::steady_clock::now() - begin;
  std::vector<Record> records = reported(result, 1);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_NE(records[0].msg.find("code = DeadlineExceeded"), std::string::npos) << records[0].msg;
  EXPECT_LT(took, 10s);
}

// A password typed on the command line is blanked in /proc/PID/cmdline, which
// any user may read, while the probe waits for a device that never answers.
TEST_F(ProbeTest, APasswordOnTheCommandLineLeavesTheProcessList) {
  auto target = start({.fault = "silent"});
  ASSERT_NE(target, nullptr);
  // Both spellings are tried because the secret sits differently in the arguments: as an argument
  // of its own, or joined to the option name in one.
  for (const std::vector<std::string>& password :
       std::vector<std::vector<std::string>>{{"--password", kPassword}, {std::string("--password=") + kPassword}}) {
    SCOPED_TRACE(password.front());
    // The shell runs the binary in the background, waits half a second, prints its command line
    // with the NUL separators turned into spaces, then waits for it to end. The "sh" after the
    // script becomes $0, so "$@" starts at the binary. The 2s timeout keeps the process alive past
    // the 0.5s sleep.
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "\"$@\" 2>/dev/null & sleep 0.5; tr '\\0' ' ' < /proc/$!/cmdline; wait",
                                     "sh", BinaryPath("gnmi"), "--address", target->address(), "--timeout", "2s"};
    argv.insert(argv.end(), password.begin(), password.end());
    ProcessResult result = RunProcess(argv, 20s);
    // Shows that a command line was really read. Without it, empty output from a process already
    // gone would satisfy the password check below.
    EXPECT_NE(result.out.find(" --address "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(kPassword), std::string::npos) << result.out;
  }
}

// Settings that gRPC could not carry, or that would send the password where
// the operator did not mean it to go, end at the command line: status 2, one
// line, and the device never hears from the probe.
TEST_F(ProbeTest, UnsafeSettingsAreRefusedBeforeAnythingIsDialled) {
  auto target = start({.username = "admin", .password = kPassword});
  ASSERT_NE(target, nullptr);
  auto secretFile = [](const std::string& name, const std::string& content) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::trunc) << content;
    ::chmod(path.c_str(), 0600);
    return path;
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* expected;
  };
  // The user name literal is split before its last b because a hex escape takes in every hex digit
  // that follows, and b is one.
  const Case cases[] = {
      {"a TAB in the password", {"--password-file", secretFile("tab-password", "Pa55\tword\n")}, "--password-file: holds"},
      {"UTF-8 in the password", {"--password", "p\xc3\xa4ssword"}, "--password: holds"},
      {"UTF-8 in the user name", {"--password-file", passwordFile_, "--username", "b\xc3\xb6" "b"}, "--username: holds"},
      {"an empty password before --tls", {"--password=", "--tls"}, "--password: the password is empty"},
      {"an unknown option", {"--password-file", passwordFile_, "--port-check"}, "unknown option --port-check"},
      {"a mistyped option with the secret", {"--pasword", kPassword}, "unknown option --pasword (see --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {BinaryPath("gnmi"), "--address", target->address()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult result = RunProcess(argv, 30s);
    EXPECT_EQ(result.status, 2) << result.err;
    // Matters most for the mistyped option: the message may name --pasword but not the value that
    // follows it.
    EXPECT_EQ(result.err.find(kPassword), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // The device would have accepted kPassword, so empty metadata means that no call arrived. The
    // target is shared by the cases, so a call made in one would also show in those after it.
    EXPECT_TRUE(target->lastMetadata().empty()) << "dialled";
  }
  // Cut to 16 bits, 99999 and -31073 both become 34463, and -1 becomes 65535, which would pass for
  // real ports. The number has to be checked before it is narrowed.
  for (const char* port : {"99999", "-31073", "-1", "0"}) {
    ProcessResult result = RunProcess(
        {BinaryPath("gnmi"), "--address", std::string("127.0.0.1:") + port, "--password-file", passwordFile_}, 30s);
    EXPECT_EQ(result.status, 2) << port << ": " << result.err;
    EXPECT_NE(result.err.find("--address: the port must be a number 1-65535"), std::string::npos) << result.err;
  }
}

TEST_F(ProbeTest, BadCommandLineIsStatusTwo) {
  ProcessResult result = RunProcess({BinaryPath("gnmi"), "--no-such-option"}, 30s);
  EXPECT_EQ(result.status, 2);
  // rfind with position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(result.err.rfind("gnmi: ", 0), 0u) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  // A usage error is the command's own text, which repeats no value: a
  // one-letter password must not blank letters out of it.
  result = RunProcess({BinaryPath("gnmi"), "get", "--password", "x", "--format", "bogus", "/a"}, 30s);
  EXPECT_EQ(result.status, 2);
  // The password "x" occurs in "text" and "prototext", so an exact comparison shows that nothing
  // was blanked.
  EXPECT_EQ(result.err, "gnmi: --format: must be one of text, json, tree, prototext\n");
}

}  // namespace
}  // namespace e2e
