// gnmi's connection settings as a process meets them: closed standard
// descriptors, deadlines against a silent device, proxies, lab TLS and its
// mismatches, credentials by what was given, --debug, and errors that name
// the source of a bad setting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/certs.h"
#include "tests/support/runProcess.h"
#include "tests/support/silentListener.h"
#include "tools/gnmi-target/target.h"

namespace e2e {

using testsupport::BinaryPath;
using testsupport::CertPath;
using testsupport::ProcessInput;
using testsupport::ProcessResult;
using testsupport::RunProcess;

namespace {

using namespace std::chrono_literals;

// Distinctive enough that finding it in a process's output means the password was shown.
constexpr const char* kPassword = "Pa55-connection-secret";

// The name may hold directories below the temporary one, but they must exist already: opening a
// stream creates the file, not the path to it.
std::string writeFile(const std::string& name, const std::string& content, mode_t mode = 0600) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::trunc) << content;
  ::chmod(path.c_str(), mode);
  return path;
}

// Port 0 lets the system pick a free port, so tests must ask address() for the real one. An
// address set in the options is overwritten. On failure the test is marked failed and null is
// returned, so callers assert on the pointer before they use it.
std::unique_ptr<gnmitarget::Target> startTarget(gnmitarget::TargetOptions options = {}) {
  options.address = "127.0.0.1:0";
  auto target = gnmitarget::Target::Start(options);
  EXPECT_TRUE(target.ok()) << target.error().message();
  return target.ok() ? std::move(*target) : nullptr;
}

// gnmi ARGS... through /bin/sh, so a test can close descriptors and set variables.
ProcessResult shell(const std::string& script, const std::vector<std::string>& args, std::chrono::milliseconds limit = 20s,
                    const ProcessInput& input = {}) {
  // With sh -c, the first word after the script becomes $0 and the rest become "$@". A script that
  // runs "$0" "$@" therefore starts gnmi with its arguments unsplit, whatever spaces or brackets
  // they hold.
  std::vector<std::string> argv = {"/bin/sh", "-c", script, BinaryPath("gnmi")};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, limit, input);
}

// The system gives a newly opened file or socket the lowest free descriptor number. With
// descriptor 1 closed, a connection could become number 1 and receive what is meant for standard
// output, so the numbers have to be taken before anything else is opened.
TEST(ConnectionTest, ClosedStandardDescriptorsAreHeldByDevNull) {
  auto target = startTarget();
  ASSERT_NE(target, nullptr);
  const std::vector<std::string> args = {"get", "--username=", "--address", target->address(), "/interfaces"};
  // Output nobody asked for goes nowhere, as it would to /dev/null: no descriptor is misused.
  ProcessResult closedOut = shell("exec \"$0\" \"$@\" >&-", args);
  EXPECT_EQ(closedOut.status, 0) << closedOut.err;
  EXPECT_EQ(closedOut.err, "");
  // A poll subscription reads its requests from standard input: closed, it has none and ends.
  ProcessResult closedIn = shell("exec \"$0\" \"$@\" <&-", {"subscribe", "--mode", "poll", "--username=",
                                                             "--address", target->address(),
                                                             "/interfaces/interface/name"},
                                 5s);
  EXPECT_EQ(closedIn.status, 0) << closedIn.err;
  EXPECT_NE(closedIn.out.find("/interfaces/interface[name=Ethernet1]/name"), std::string::npos) << closedIn.out;
  ProcessResult allClosed = shell("exec \"$0\" \"$@\" <&- >&- 2>&-", {"get", "--username=", "--address",
                                                                      "127.0.0.1:1", "/interfaces"});
  // With standard error closed as well, the exit status is all that is left to check. Status 1 is
  // that of an ordinary failed call, so the process ended by itself and not by a signal.
  EXPECT_EQ(allClosed.status, 1);
}

TEST(ConnectionTest, UnaryCallsHaveADeadlineAndTimeoutZeroMeansNone) {
  // Takes connections but never answers, so a call can end only by its own deadline or when the
  // test stops the process.
  testsupport::SilentListener silent;
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"capabilities", "--timeout", "300ms"}, 1},
      {{"get", "--timeout", "300ms", "/interfaces"}, 1},
      {{"probe", "--timeout", "300ms"}, 0},  // the probe counts the failure and ends normally
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> argv = {BinaryPath("gnmi"), "--username=", "--address", silent.address()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto begin = std::chrono::steady_clock::now();
    ProcessResult result = RunProcess(argv, 10s);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find("Deadline"), std::string::npos) << result.err;
    // The deadline is 300 ms and RunProcess would wait 10 s. The bound of 5 s leaves room for a
    // slow machine and still fails if --timeout had no effect.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  }
  // With no deadline the call waits for the device: still waiting when the test stops it.
  ProcessResult none = RunProcess({BinaryPath("gnmi"), "capabilities", "--username=", "--address",
                                   silent.address(), "--timeout", "0"},
                                  1500ms);
  // RunProcess gives -1 for a process it had to stop at its limit. Had "0" been taken as a
  // deadline of no length, the call would have failed at once with status 1.
  EXPECT_EQ(none.status, -1) << none.err;
}

TEST(ConnectionTest, ProxyVariablesApplyOnlyWithProxyFromEnv) {
  auto target = startTarget();
  ASSERT_NE(target, nullptr);
  testsupport::SilentListener proxy;
  // gRPC can take a proxy from more than one variable, so all three name the same listener and
  // none can go unnoticed.
  const std::string variables = "http_proxy=http://" + proxy.address() + " https_proxy=http://" +
                                proxy.address() + " grpc_proxy=http://" + proxy.address();
  // The timeout matters for the second run, which would otherwise wait for the silent proxy until
  // the test's limit.
  const std::vector<std::string> args = {"capabilities", "--username=", "--address", target->address(),
                                         "--timeout", "2s"};
  ProcessResult direct = shell("env " + variables + " \"$0\" \"$@\"", args);
  EXPECT_EQ(direct.status, 0) << direct.err;
  // No connection at all reached the proxy, so the variables were not even tried before the direct
  // route.
  EXPECT_EQ(proxy.accepted(), 0);
  std::vector<std::string> viaProxy = args;
  viaProxy.push_back("--proxy-from-env");
  ProcessResult proxied = shell("env " + variables + " \"$0\" \"$@\"", viaProxy);
  EXPECT_EQ(proxied.status, 1) << proxied.err;  // the proxy never answers
  // At least one and not exactly one, because gRPC may connect again within the deadline.
  EXPECT_GE(proxy.accepted(), 1);
}

// One run of gnmi capabilities and what it must give.
struct CapabilitiesCase {
  const char* name;
  std::string address;
  std::vector<std::string> args;
  int status;
  std::string expected;  // in standard error; "" for nothing there at all
};

// Runs gnmi once per case, with the shared arguments before the case's own. An empty expected text
// demands silence on standard error, while any other text needs only to occur somewhere in it. A
// run can thus succeed and still have to print a warning, as the --skip-verify case does.
void checkCapabilities(const std::vector<std::string>& common, const std::vector<CapabilitiesCase>& cases) {
  for (const CapabilitiesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The 3 s deadline lies well below the 10 s limit of the run, so a stuck call ends with gnmi's
    // own message and status instead of being stopped.
    std::vector<std::string> argv = {BinaryPath("gnmi"), "capabilities", "--timeout", "3s", "--address", c.address};
    argv.insert(argv.end(), common.begin(), common.end());
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult result = RunProcess(argv, 10s);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.expected.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    }
    if (c.status == 0) {
      // The version comes from the device's answer, so status 0 alone is not taken as proof of a
      // completed call.
      EXPECT_NE(result.out.find("gNMI version: 0.7.0"), std::string::npos);
    }
  }
}

TEST(ConnectionTest, LabTlsAndTheHintsOfAMismatch) {
  auto plain = startTarget();
  auto tls = startTarget({.tlsCert = CertPath("server.pem"), .tlsKey = CertPath("server-key.pem")});
  // A client CA makes the target demand a client certificate, which the mutual TLS case leaves
  // out.
  auto mutual = startTarget({.tlsCert = CertPath("server.pem"), .tlsKey = CertPath("server-key.pem"),
                             .clientCa = CertPath("ca.pem")});
  // This certificate holds the name router1.lab but not the loopback address that the test dials.
  // Checking it therefore fails unless --tls-server-name gives the right name, and router2.lab
  // fails just like no name.
  auto named = startTarget({.tlsCert = CertPath("named-server.pem"), .tlsKey = CertPath("named-server-key.pem")});
  ASSERT_TRUE(plain && tls && mutual && named);
  // Here --ca-file or --skip-verify is enough to choose TLS without --tls, while --username= alone
  // leaves the connection in plaintext. The failing cases pair each choice with a target that does
  // not fit it, and look for the hint that tells the user which option to change.
  checkCapabilities({"--username="}, {
      {"the name the certificate holds", named->address(),
       {"--ca-file", CertPath("ca.pem"), "--tls-server-name", "router1.lab"}, 0, ""},
      {"no certificate check", named->address(), {"--skip-verify"}, 0,
       "level=warning msg=\"--skip-verify: the certificate of"},
      {"a certificate for another name", named->address(), {"--ca-file", CertPath("ca.pem")}, 1,
       "(hint: the device's certificate is for another name: give it with --tls-server-name)"},
      {"a server name the certificate does not hold", named->address(),
       {"--ca-file", CertPath("ca.pem"), "--tls-server-name", "router2.lab"}, 1, "--tls-server-name)"},
      {"plaintext meets TLS", tls->address(), {}, 1, "(hint: the device may speak TLS: try --tls"},
      {"TLS meets plaintext", plain->address(), {"--tls", "--ca-file", CertPath("ca.pem")}, 1,
       "(hint: the device may not speak TLS"},
      {"mutual TLS without a client certificate", mutual->address(), {"--ca-file", CertPath("ca.pem")}, 1,
       "(hint: the device may demand a client certificate: give --cert-file and --key-file)"},
      {"another CA", tls->address(), {"--ca-file", CertPath("other-ca.pem")}, 1, "give its CA with --ca-file"},
  });
}

// Credentials follow what was given: a device that demands none is reached
// with a token or a client certificate alone; with nothing at all the error
// names the ways out.
TEST(ConnectionTest, CredentialsFollowWhatWasGiven) {
  auto open = startTarget({.tlsCert = CertPath("server.pem"), .tlsKey = CertPath("server-key.pem"),
                           .clientCa = CertPath("ca.pem")});
  auto withToken = startTarget({.tlsCert = CertPath("server.pem"), .tlsKey = CertPath("server-key.pem"),
                                .token = "tok-e2e-1234"});
  ASSERT_TRUE(open && withToken);
  // The file ends in a newline and the target's token does not, so the call succeeds only if the
  // newline is dropped.
  const std::string token = writeFile("e2e-token", "tok-e2e-1234\n");
  const std::string client[] = {"--cert-file", CertPath("client.pem"), "--key-file", CertPath("client-key.pem")};
  // Unlike the TLS test, the shared arguments leave out --username=, so gnmi itself must work out
  // whether a password is needed. A certificate or a token settles it. With neither, the status is
  // 2, as for a bad setting, and not the 1 of a failed call.
  checkCapabilities({"--ca-file", CertPath("ca.pem")}, {
      {"a client certificate alone", open->address(), {client[0], client[1], client[2], client[3]}, 0, ""},
      {"a token alone", withToken->address(), {"--token-file", token}, 0, ""},
      {"nothing", open->address(), {}, 2,
       "gnmi: a password is required: give --password-file FILE, or --username= to send no credentials\n"},
  });
}

TEST(ConnectionTest, DebugShowsEverySettingWithItsSourceAndNoSecret) {
  const std::string home = ::testing::TempDir() + "debug-home";
  // The directories must exist before writeFile puts the configuration into them.
  std::filesystem::create_directories(home + "/.config/gnmi");
  ::chmod((home + "/.config/gnmi").c_str(), 0700);
  writeFile("debug-home/.config/gnmi/config.toml", "# lab\naddress = \"127.0.0.1:1\"\n");
  // Each source supplies one setting: the file below HOME the address, the environment the
  // timeout, the command line the password, and the default the user name. The shell's own
  // environment is kept apart from these two variables.
  ProcessResult result = shell("exec env HOME=" + home + " GNMI_TIMEOUT=1s \"$0\" \"$@\"",
                               {"capabilities", "--debug", "--password", kPassword});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.find(kPassword), std::string::npos) << result.err;
  for (const std::string& line : {
           "gnmi: debug: setting address = \"127.0.0.1:1\" (file " + home + "/.config/gnmi/config.toml:2)\n",
           std::string("gnmi: debug: setting timeout = \"1s\" (environment GNMI_TIMEOUT)\n"),
           std::string("gnmi: debug: setting username = \"admin\" (default)\n"),
           std::string("gnmi: debug: setting password = \"***\" (command line)\n"),
       }) {
    EXPECT_NE(result.err.find(line), std::string::npos) << line << result.err;
  }
}

TEST(ConnectionTest, SettingErrorsNameTheirSource) {
  const std::string config = writeFile("source-config.toml", "address = \"127.0.0.1:1\"\n\ntimeout = \"soon\"\n");
  struct Case {
    std::string script;
    std::vector<std::string> args;
    std::string expected;
  };
  // The same bad duration arrives by environment, file and command line, and the message must open
  // with the matching source each time.
  const Case cases[] = {
      {"exec env GNMI_TIMEOUT=soon \"$0\" \"$@\"", {"capabilities", "--username="},
       "gnmi: GNMI_TIMEOUT: invalid duration"},
      {"exec \"$0\" \"$@\"", {"capabilities", "--username=", "--config", config},
       "gnmi: --config: " + config + ":3: timeout: invalid duration"},
      {"exec \"$0\" \"$@\"", {"capabilities", "--username=", "--timeout", "soon"}, "gnmi: --timeout: invalid duration"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ProcessResult result = shell(c.script, c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.starts_with(c.expected)) << result.err;
    // The refused value is not repeated. Since the message does contain the configuration's path,
    // that path must not contain "soon" either, or this check would fail for the wrong reason.
    EXPECT_EQ(result.err.find("soon"), std::string::npos) << result.err;
  }
}

TEST(ConnectionTest, APasswordFromStandardInputIsReadOnce) {
  auto target = startTarget({.username = "admin", .password = kPassword});
  ASSERT_NE(target, nullptr);
  // A file name of "-" stands for standard input. The newline after the password is not part of
  // it, or the target would refuse the call.
  ProcessResult result = RunProcess({BinaryPath("gnmi"), "capabilities", "--password-file", "-", "--address",
                                     target->address()},
                                    10s, {.stdinText = std::string(kPassword) + "\n"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Standard input can be read to its end only once, so a second option that asks for it would
  // find nothing left. The clash is refused as a bad setting, with status 2, and the message names
  // the later option.
  ProcessResult twice = RunProcess({BinaryPath("gnmi"), "capabilities", "--password-file", "-", "--token-file", "-",
                                    "--address", target->address()},
                                   10s, {.stdinText = std::string(kPassword) + "\n"});
  EXPECT_EQ(twice.status, 2);
  EXPECT_EQ(twice.err, "gnmi: --token-file: standard input is already the password's\n");
}

}  // namespace
}  // namespace e2e
