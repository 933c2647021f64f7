// The gnmi binary as a process against devices that misbehave on purpose:
// floods of updates, deep JSON, endless paths, invalid UTF-8, wrong-typed
// values, and answers that stall, break off or never end. Whatever the device
// does, the probe must end with its two report records and status 0, in
// bounded memory and time.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>
#include <google/protobuf/stubs/logging.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "gnmiclient/path.h"
#include "tests/support/runProcess.h"
#include "tests/hostile/cutProxy.h"
#include "tests/hostile/rawTarget.h"

namespace hostile {
namespace {

using namespace std::chrono_literals;
using testsupport::BinaryPath;
using testsupport::ProcessResult;

// ----- building answers ------------------------------------------------------

// Devices send the `elem` form only.
gnmi::Path pathOf(std::string_view text) {
  base::Result<gnmi::Path> path = gnmi::ParseGNMIElements(gnmi::SplitPath(text));
  EXPECT_TRUE(path.ok()) << text;
  if (!path.ok()) return gnmi::Path();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  path->clear_element();
#pragma GCC diagnostic pop
  return *path;
}

gnmi::Update update(std::string_view path, std::function<void(gnmi::TypedValue&)> setValue) {
  gnmi::Update u;
  *u.mutable_path() = pathOf(path);
  setValue(*u.mutable_val());
  return u;
}

gnmi::Update stringUpdate(std::string_view path, std::string value) {
  return update(path, [&](gnmi::TypedValue& v) { v.set_string_val(std::move(value)); });
}

gnmi::Update jsonUpdate(std::string_view path, std::string json) {
  return update(path, [&](gnmi::TypedValue& v) { v.set_json_ietf_val(std::move(json)); });
}

std::string answer(const std::vector<gnmi::Update>& updates) {
  google::protobuf::LogSilencer quiet;  // invalid UTF-8 is the point of some answers
  gnmi::GetResponse response;
  gnmi::Notification& notification = *response.add_notification();
  for (const gnmi::Update& u : updates) *notification.add_update() = u;
  return response.SerializeAsString();
}

// A GetResponse of one notification holding `count` name updates spread over
// `interfaces` interface names. Serialized notifications concatenate into one,
// so a block of `interfaces` updates is written once and repeated.
std::string manyUpdates(size_t count, size_t interfaces) {
  gnmi::Notification block;
  for (size_t i = 0; i < interfaces; ++i) {
    std::string name = "Ethernet" + std::to_string(i);
    *block.add_update() = stringUpdate("/interfaces/interface[name=" + name + "]/name", name);
  }
  const std::string blockBytes = block.SerializeAsString();
  std::string notification;
  notification.reserve(blockBytes.size() * (count / interfaces));
  for (size_t done = 0; done < count; done += interfaces) notification += blockBytes;

  std::string bytes;
  google::protobuf::io::StringOutputStream stream(&bytes);
  google::protobuf::io::CodedOutputStream out(&stream);
  using Wire = google::protobuf::internal::WireFormatLite;
  out.WriteTag(Wire::MakeTag(gnmi::GetResponse::kNotificationFieldNumber, Wire::WIRETYPE_LENGTH_DELIMITED));
  out.WriteVarint32(static_cast<uint32_t>(notification.size()));
  out.WriteRaw(notification.data(), static_cast<int>(notification.size()));
  out.Trim();
  return bytes;
}

std::string repeated(std::string_view piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// ----- running the probe -----------------------------------------------------

// The password every run sends; no record may show it, whatever the device says.
constexpr const char* kPassword = "Hostile-Pa55word";

struct ProbeRun {
  ProcessResult process;
  long peakKilobytes = -1;
  std::chrono::milliseconds took{};
  std::vector<std::string> lines;  // standard error, one record per line
};

// Runs gnmi under /usr/bin/time, whose own small image is what the probe is
// forked from: a child forked straight from this (large) test process would
// inherit its resident size into its peak.
// subcommand: the words that name one and its arguments, put before the rest.
ProbeRun probe(const std::string& address, const std::vector<std::string>& extra,
               std::chrono::milliseconds limit = 60s, const std::vector<std::string>& subcommand = {}) {
  const std::string timeFile = ::testing::TempDir() + "hostile-time";
  const std::string passwordFile = ::testing::TempDir() + "hostile-password";
  std::ofstream(passwordFile) << kPassword << "\n";
  ::chmod(passwordFile.c_str(), 0600);  // secret files must not be readable by others
  std::vector<std::string> argv = {"/usr/bin/time", "-f", "%M", "-o", timeFile, BinaryPath("gnmi")};
  argv.insert(argv.end(), subcommand.begin(), subcommand.end());
  argv.insert(argv.end(), {"--address", address, "--password-file", passwordFile});
  argv.insert(argv.end(), extra.begin(), extra.end());
  ProbeRun run;
  auto begin = std::chrono::steady_clock::now();
  run.process = testsupport::RunProcess(argv, limit);
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
  std::ifstream(timeFile) >> run.peakKilobytes;
  std::istringstream err(run.process.err);
  for (std::string line; std::getline(err, line);) run.lines.push_back(line);
  return run;
}

// The report: status 0 and the last two records saying `errors` failures; with
// a failure, the record before them carries `failure`.
void expectReport(const ProbeRun& run, int errors, const std::string& failure) {
  EXPECT_EQ(run.process.err.find(kPassword), std::string::npos) << "the password leaked";
  ASSERT_EQ(run.process.status, 0) << run.process.err.substr(0, 2000);
  const std::vector<std::string>& lines = run.lines;
  ASSERT_EQ(lines.size(), errors == 0 ? 2u : 3u) << run.process.err.substr(0, 2000);
  const std::string count = "level=debug msg=\"" + std::to_string(errors) + " errors\"";
  const std::string percent = "level=debug msg=\"" + std::to_string(errors * 100) + " percent failed\"";
  EXPECT_TRUE(lines[lines.size() - 2].ends_with(count)) << lines[lines.size() - 2];
  EXPECT_TRUE(lines.back().ends_with(percent)) << lines.back();
  if (errors > 0) {
    EXPECT_NE(lines[0].find(failure), std::string::npos) << lines[0].substr(0, 2000);
  }
}

constexpr long kPeakLimitKilobytes = 200 * 1024;

// Sanitizers multiply memory use: their builds check behaviour, not footprint.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

void expectBoundedPeak(const ProbeRun& run) {
  EXPECT_GT(run.peakKilobytes, 0) << "no peak from /usr/bin/time";
  if (!kSanitized) {
    EXPECT_LT(run.peakKilobytes, kPeakLimitKilobytes);
  }
}

// One line per run for the record of what each input gets.
void summarize(const std::string& name, const ProbeRun& run) {
  std::string failure = run.lines.size() == 3 ? run.lines[0].substr(run.lines[0].find("msg=") + 4) : "";
  if (failure.size() > 110) failure = failure.substr(0, 107) + "...";
  std::printf("[ hostile  ] %s | status %d | peak %ld kB | %lld ms | %s\n", name.c_str(), run.process.status,
              run.peakKilobytes, static_cast<long long>(run.took.count()), failure.c_str());
}

struct Case {
  std::string name;
  Script script;
  int errors;
  std::string failure;  // a part of the failure record
  std::optional<CutProxy::Cut> cut;  // a proxy in front that cuts the answer after kCutAfter bytes
};
constexpr size_t kCutAfter = 256 * 1024;

// Probes each case's device with the extra options; `within` bounds each run.
void runCases(const std::vector<Case>& cases, const std::vector<std::string>& extra = {},
              std::optional<std::chrono::milliseconds> within = std::nullopt) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawTarget target(c.script);
    ASSERT_FALSE(target.address().empty());
    std::optional<CutProxy> proxy;
    if (c.cut) proxy.emplace(target.address(), kCutAfter, *c.cut);
    ProbeRun run = probe(proxy ? proxy->address() : target.address(), extra);
    expectReport(run, c.errors, c.failure);
    expectBoundedPeak(run);
    if (within) {
      EXPECT_LT(run.took, *within);
    }
    summarize(c.name, run);
  }
}

Script answering(std::string bytes) { return Script{.messages = {std::move(bytes)}}; }

// ----- the cases ---------------------------------------------------------------

// The answer stays in its wire form (some 75 bytes an update here) and is
// decoded one update at a time, so two million updates fit the same bound as
// every other run.
TEST(HostileDevice, MillionsOfUpdatesAreDecodedInBoundedMemory) {
  runCases({{"2,000,000 updates on 1,000 interfaces", answering(manyUpdates(2'000'000, 1000)), 0, ""}});
}

TEST(HostileDevice, MalformedAnswersAreOneFailure) {
  std::string deep = repeated("[", 1'000'000);
  deep += repeated("]", 1'000'000);
  std::string longPath = repeated("/interfaces", 5000);
  longPath += "/name";
  std::string manyKeys = "/interfaces/interface";
  for (int i = 0; i < 5000; ++i) manyKeys += "[k" + std::to_string(i) + "=v]";
  manyKeys += "/name";
  runCases({
      {"JSON nested a million levels deep", answering(answer({jsonUpdate("/interfaces", deep)})), 1,
       "/interfaces: "},
      {"path of 5,001 elements", answering(answer({stringUpdate(longPath, "x")})), 1,
       "unable to find any nodes for the given path"},
      {"list element with 5,000 keys", answering(answer({stringUpdate(manyKeys, "x")})), 1,
       "/interfaces/interface: the list has no key "},
      {"bytes that are no GetResponse", answering("\xff\xff\xff\xff"), 1, "malformed GetResponse: "},
  });
}

TEST(HostileDevice, InvalidUtf8IsOneFailure) {
  const std::string name = "/interfaces/interface[name=eth0]/name";
  const std::string unparsed = "malformed GetResponse: an update does not parse";
  runCases({
      {"invalid UTF-8 in a path element name",
       answering(answer({stringUpdate("/interf\xff" "aces/interface[name=eth0]/name", "eth0")})), 1, unparsed},
      {"invalid UTF-8 in a key value",
       answering(answer({stringUpdate("/interfaces/interface[name=eth\xc3]/name", "eth0")})), 1, unparsed},
      {"invalid UTF-8 in a string value", answering(answer({stringUpdate(name, "eth\xe2\x82")})), 1, unparsed},
      {"invalid UTF-8 in JSON text",
       answering(answer({jsonUpdate("/interfaces/interface[name=eth0]/config", "{\"description\":\"\xed\xa0\x80\"}")})),
       1,
       "UTF-8"},
  });
}

TEST(HostileDevice, WrongTypedValuesInEveryLeafKindAreOneFailure) {
  using V = gnmi::TypedValue;
  struct Wrong {
    std::string leaf;  // below /interfaces/interface[name=eth0]
    std::function<void(V&)> value;
    std::string kind;
    std::string failure;  // "" for the leaf's own data path
  };
  const std::vector<Wrong> wrongs = {
      {"/name", [](V& v) { v.set_int_val(7); }, "leafref key <- int", ""},
      {"/config/description", [](V& v) { v.set_uint_val(7); }, "string <- uint", ""},
      {"/config/description", [](V& v) { v.set_bytes_val("abc"); }, "string <- bytes", ""},
      {"/config/enabled", [](V& v) { v.set_string_val("true"); }, "boolean <- string", ""},
      {"/config/mtu", [](V& v) { v.set_uint_val(65536); }, "uint16 <- uint out of range", ""},
      {"/config/mtu", [](V& v) { v.set_int_val(-1); }, "uint16 <- negative int", ""},
      {"/state/ifindex", [](V& v) { v.set_bool_val(true); }, "uint32 <- bool", ""},
      {"/state/counters/in-octets", [](V& v) { v.set_float_val(1.5f); }, "uint64 <- float", ""},
      {"/state/last-change", [](V& v) { v.mutable_decimal_val()->set_digits(15); }, "uint64 <- decimal", ""},
      {"/state/oper-status", [](V& v) { v.set_string_val("SIDEWAYS"); }, "enumeration <- unknown name", ""},
      {"/state/admin-status", [](V& v) { v.set_uint_val(1); }, "enumeration <- uint", ""},
      {"/config/type", [](V& v) { v.set_string_val("iana-if-type:ethernetCsmacd"); },
       "identityref <- identity the model lacks", ""},
      {"/config/loopback-mode", [](V& v) { v.mutable_leaflist_val()->add_element()->set_bool_val(true); },
       "boolean <- leaf list", ""},
      {"/state/logical", [](V& v) { v.mutable_any_val()->set_type_url("x"); }, "boolean <- any", ""},
      {"/config/mtu", nullptr, "uint16 <- no value", "no value to store"},
      {"/config", [](V& v) { v.set_json_ietf_val(R"({"mtu":"1500"})"); }, "uint16 <- JSON string",
       "/interfaces/interface/config/mtu: "},
      {"/state/counters", [](V& v) { v.set_json_ietf_val(R"({"in-octets":42})"); }, "uint64 <- JSON number",
       "/interfaces/interface/state/counters/in-octets: "},
      {"/state", [](V& v) { v.set_json_val(R"({"enabled":1})"); }, "boolean <- JSON number",
       "/interfaces/interface/state/enabled: "},
      {"/state", [](V& v) { v.set_json_ietf_val(R"({"oper-status":["UP"]})"); }, "enumeration <- JSON array",
       "/interfaces/interface/state/oper-status: "},
  };
  std::vector<Case> cases;
  for (const Wrong& wrong : wrongs) {
    gnmi::Update u;
    *u.mutable_path() = pathOf("/interfaces/interface[name=eth0]" + wrong.leaf);
    if (wrong.value) wrong.value(*u.mutable_val());
    std::string failure = wrong.failure.empty() ? "/interfaces/interface" + wrong.leaf + ": " : wrong.failure;
    cases.push_back({wrong.kind, answering(answer({u})), 1, failure});
  }
  runCases(cases);
}

// A device that echoes the credentials it was sent gets them back as ***.
TEST(HostileDevice, ThePasswordInADevicesErrorTextIsRedacted) {
  const std::string echo = std::string("user admin, password ") + kPassword + ", is not allowed (" + kPassword + ")";
  runCases({
      {"the password in the error status", {.status = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, echo)}, 1,
       "desc = user admin, password ***, is not allowed (***)"},
  });
  // The subcommands' error lines too.
  RawTarget target({.status = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, echo)});
  const std::string passwordFile = ::testing::TempDir() + "hostile-get-password";
  std::ofstream(passwordFile) << kPassword << "\n";
  ::chmod(passwordFile.c_str(), 0600);
  ProcessResult get = testsupport::RunProcess(
      {BinaryPath("gnmi"), "get", "/interfaces", "--address", target.address(), "--password-file", passwordFile}, 30s);
  EXPECT_EQ(get.status, 1);
  EXPECT_EQ(get.err, "gnmi: rpc error: code = PermissionDenied desc = user admin, password ***, is not allowed (***)\n");
}

// gnmi get's error line shows a device's terminal controls escaped: no title
// change, no cleared screen, no forged second line.
TEST(HostileDevice, TerminalControlsInADevicesErrorTextAreEscaped) {
  RawTarget target({.status = grpc::Status(grpc::StatusCode::INTERNAL, "\x1b]0;owned\x07\x1b[2J\rgnmi: all fine\n")});
  const std::string passwordFile = ::testing::TempDir() + "hostile-controls-password";
  std::ofstream(passwordFile) << kPassword << "\n";
  ::chmod(passwordFile.c_str(), 0600);
  ProcessResult get = testsupport::RunProcess(
      {BinaryPath("gnmi"), "get", "/interfaces", "--address", target.address(), "--password-file", passwordFile}, 30s);
  EXPECT_EQ(get.status, 1);
  EXPECT_EQ(get.err, "gnmi: rpc error: code = Internal desc = \\x1b]0;owned\\a\\x1b[2J\\rgnmi: all fine\\n\n");
}

// gnmi get's text lines show a device's paths and values with their controls
// escaped: no title change, no cleared screen, no carriage return or line end
// that would forge a line. An indented JSON value keeps its own line ends.
TEST(HostileDevice, TerminalControlsInGetTextLinesAreEscaped) {
  const std::string forged = "\x1b]0;owned\x07\x1b[2Jred\rforged\n/interfaces/x = y\b";
  RawTarget target(answering(answer({
      stringUpdate("/interfaces/interface[name=eth\x1b[2J0]/config/description", forged),
      jsonUpdate("/interfaces/interface[name=eth0]/config", "{\"description\":\"\\u001b[2J\",\"mtu\":1500}"),
  })));
  const std::string passwordFile = ::testing::TempDir() + "hostile-get-text-password";
  std::ofstream(passwordFile) << kPassword << "\n";
  ::chmod(passwordFile.c_str(), 0600);
  ProcessResult get = testsupport::RunProcess(
      {BinaryPath("gnmi"), "get", "/interfaces", "--address", target.address(), "--password-file", passwordFile}, 30s);
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out,
            "/interfaces/interface[name=eth\\x1b[2J0]/config/description = "
            "\\x1b]0;owned\\a\\x1b[2Jred\\rforged\\n/interfaces/x = y\\b\n"
            "/interfaces/interface[name=eth0]/config = {\n"
            "  \"description\": \"\\u001b[2J\",\n"
            "  \"mtu\": 1500\n"
            "}\n");
}

// The probe with its standard error on a terminal (a pseudo-terminal whose
// far side this test reads), so that the console logger picks its terminal
// layout. Returns what the terminal received and the exit status.
std::pair<std::string, int> probeOnTerminal(const std::string& address, std::chrono::milliseconds limit) {
  const std::string passwordFile = ::testing::TempDir() + "hostile-terminal-password";
  std::ofstream(passwordFile) << kPassword << "\n";
  ::chmod(passwordFile.c_str(), 0600);
  const std::string gnmi = BinaryPath("gnmi");
  std::vector<const char*> argv = {gnmi.c_str(), "--address", address.c_str(), "--password-file",
                                   passwordFile.c_str(), nullptr};
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::execv(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  if (pid < 0) return {"forkpty failed", -1};
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the probe has exited and closed its side
    seen.append(buffer, static_cast<size_t>(n));
  }
  // The terminal reads EIO as soon as the probe has closed its side, which is
  // a moment before the probe has ended: wait for that, within the limit.
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    status = -1;
  } else {
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(terminal);
  return {seen, status};
}

// On a terminal the probe's records carry the device's text with its controls
// escaped: no title change, no cleared screen, no colour, no carriage return
// that would overwrite the line with a forged record, no backspaces. The only
// escape sequences written are the logger's own level colours.
TEST(HostileDevice, TerminalControlsInTheProbesRecordsAreEscapedOnATerminal) {
  const std::string hostileText =
      "\x1b]0;owned\x07\x1b[2J\x1b[31mred\rDEBU[0000] 0 errors\b\b\b\x1b[0m";
  RawTarget target({.status = grpc::Status(grpc::StatusCode::INTERNAL, hostileText)});
  auto [seen, status] = probeOnTerminal(target.address(), 30s);
  EXPECT_EQ(status, 0) << seen;
  EXPECT_NE(seen.find(R"(desc = \x1b]0;owned\a\x1b[2J\x1b[31mred\rDEBU[0000] 0 errors\b\b\b\x1b[0m)"),
            std::string::npos)
      << seen;
  // Every ESC left is a level colour or its reset; the terminal turns each "\n" into "\r\n".
  std::string rest = std::regex_replace(seen, std::regex("\x1b\\[(37|0)m"), "");
  rest = std::regex_replace(rest, std::regex("\r\n"), "\n");
  for (char c : rest) {
    EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f))
        << "raw control " << static_cast<int>(c) << " in " << seen;
  }
  EXPECT_NE(rest.find("1 errors"), std::string::npos) << seen;
  EXPECT_EQ(seen.find(kPassword), std::string::npos);
}

// Answers that never arrive whole end with the deadline the user gave (or,
// when the connection breaks, at once), never later.
TEST(HostileDevice, StreamsThatStallBreakOrFloodEndInTime) {
  const std::string big = manyUpdates(100'000, 1000);  // about 6 MB
  const std::string small = answer({stringUpdate("/interfaces/interface[name=a]/name", "a")});
  const std::string deadline = "code = DeadlineExceeded";
  runCases(
      {
          {"no answer at all", {.end = Script::End::kStall}, 1, deadline},
          {"stall in the middle of the answer", answering(big), 1, deadline, CutProxy::Cut::kStall},
          {"reset in the middle of the answer", answering(big), 1, "code = Unavailable", CutProxy::Cut::kReset},
          {"answer, then no status", {.messages = {small}, .end = Script::End::kStall}, 1, deadline},
          {"endless answers", {.messages = {big}, .end = Script::End::kFlood}, 1, deadline},
      },
      {"--timeout", "1s"}, 5s);
}

// ----- the subcommands against scripted devices ------------------------------------

// gnmi ARGS... against address, with the password file.
ProcessResult runGnmi(const std::string& address, const std::vector<std::string>& args,
                      const testsupport::ProcessInput& input = {}, std::chrono::milliseconds limit = 30s) {
  const std::string passwordFile = ::testing::TempDir() + "hostile-subcommand-password";
  std::ofstream(passwordFile) << kPassword << "\n";
  ::chmod(passwordFile.c_str(), 0600);
  std::vector<std::string> argv = {BinaryPath("gnmi")};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"--address", address, "--password-file", passwordFile});
  return testsupport::RunProcess(argv, limit, input);
}

// The same run with its standard output sent to `path` by a shell, which
// then becomes gnmi.
ProcessResult runGnmiInto(const std::string& path, const std::string& address, std::vector<std::string> args,
                          const testsupport::ProcessInput& input = {}, std::chrono::milliseconds limit = 30s) {
  args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" >" + path, BinaryPath("gnmi")});
  const std::string passwordFile = ::testing::TempDir() + "hostile-subcommand-password";
  std::ofstream(passwordFile) << kPassword << "\n";
  ::chmod(passwordFile.c_str(), 0600);
  args.insert(args.end(), {"--address", address, "--password-file", passwordFile});
  args.insert(args.begin(), "/bin/sh");
  return testsupport::RunProcess(args, limit, input);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

gnmi::Update valueless(std::string_view path) {
  gnmi::Update u;
  *u.mutable_path() = pathOf(path);
  return u;
}

// Subscription answers: each notification, then a sync response.
std::vector<std::string> subscriptionAnswer(const std::vector<gnmi::Update>& updates, bool sync = true) {
  gnmi::SubscribeResponse notification;
  for (const gnmi::Update& u : updates) *notification.mutable_update()->add_update() = u;
  std::vector<std::string> messages = {notification.SerializeAsString()};
  gnmi::SubscribeResponse synced;
  synced.set_sync_response(true);
  if (sync) messages.push_back(synced.SerializeAsString());
  return messages;
}

// A value whose rendering spans lines, or that has none, cannot pass for
// another line or for a value: an invalid JSON value with raw line ends stays
// on its line, an update without a value says so (null in JSON).
TEST(HostileDevice, GetShowsEveryValueOnItsLineAndUpdatesWithoutValueAsSuch) {
  RawTarget target(answering(answer({
      jsonUpdate("/interfaces/interface[name=eth0]/config", "{\"a\":\n1\n/interfaces/forged = ok"),
      valueless("/interfaces/interface[name=eth0]/config/mtu"),
      update("/interfaces/interface[name=eth0]/config/description", [](gnmi::TypedValue&) {}),
      stringUpdate("/interfaces/interface[name=eth0]/config/name", ""),
  })));
  ProcessResult text = runGnmi(target.address(), {"get", "/interfaces"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = linesOf(text.out);
  ASSERT_EQ(lines.size(), 4u) << text.out;
  EXPECT_TRUE(lines[0].starts_with("/interfaces/interface[name=eth0]/config = (error unmarshalling json: "))
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with("\\n/interfaces/forged = ok")) << lines[0];
  EXPECT_EQ(lines[1], "/interfaces/interface[name=eth0]/config/mtu (no value)");
  EXPECT_EQ(lines[2], "/interfaces/interface[name=eth0]/config/description (no value)");
  EXPECT_EQ(lines[3], "/interfaces/interface[name=eth0]/config/name = ");  // a real empty string

  ProcessResult json = runGnmi(target.address(), {"get", "--format", "json", "/interfaces"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find(R"({"path":"/interfaces/interface[name=eth0]/config/mtu","value":null})"),
            std::string::npos) << json.out;
  EXPECT_NE(json.out.find(R"({"path":"/interfaces/interface[name=eth0]/config/name","value":""})"),
            std::string::npos) << json.out;
}

// A typo in a path and an empty device must not look alike.
TEST(HostileDevice, AnAnswerWithoutUpdatesIsSaidOnStandardError) {
  gnmi::GetResponse empty;
  empty.add_notification()->set_timestamp(1);
  RawTarget target(answering(empty.SerializeAsString()));
  for (const char* format : {"text", "json", "prototext"}) {
    SCOPED_TRACE(format);
    ProcessResult get = runGnmi(target.address(), {"get", "--format", format, "/interfaces/typo"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.err, "gnmi: the answer held no updates\n");
  }
}

// Subscription lines escape a device's values as get does; a once
// subscription ends at the sync response although the device keeps the
// stream open.
TEST(HostileDevice, SubscriptionLinesEscapeValuesAndOnceEndsAtTheSyncResponse) {
  gnmi::Update list = update("/interfaces/interface[name=eth0]/state/list", [](gnmi::TypedValue& v) {
    v.mutable_leaflist_val()->add_element()->set_ascii_val("a\rb");
  });
  RawTarget target({.messages = subscriptionAnswer({stringUpdate("/interfaces/interface[name=eth0]/config/description",
                                                                 "\x1b]0;owned\x07\x1b[2Jx\r\n[forged] /a = b"),
                                                    list}),
                    .end = Script::End::kStall,
                    .method = "Subscribe"});
  ProcessResult once = runGnmi(target.address(), {"subscribe", "--mode", "once", "/interfaces"}, {}, 10s);
  ASSERT_EQ(once.status, 0) << once.err;
  EXPECT_EQ(once.out.find('\x1b'), std::string::npos) << once.out;
  const std::vector<std::string> lines = linesOf(once.out);
  ASSERT_EQ(lines.size(), 2u) << once.out;
  EXPECT_TRUE(lines[0].ends_with("/config/description = \\x1b]0;owned\\a\\x1b[2Jx\\r\\n[forged] /a = b")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("/state/list = [a\\rb]")) << lines[1];
}

// Devices that never send a sync response: some end a once stream only when
// the client has closed its side; some answer each poll without one, so a
// round ends after the stated quiet interval, each input line still asks for
// one, and the end of input ends the run.
TEST(HostileDevice, SubscriptionsEndWithDevicesThatSendNoSyncResponse) {
  const struct {
    std::string name;
    Script::End end;
    std::vector<std::string> args;
    std::string input;
    size_t lines;
  } cases[] = {
      {"once, the device waiting for the half-close", Script::End::kAfterHalfClose, {"--mode", "once"}, "", 1},
      {"poll, each poll answered without sync", Script::End::kEveryRequest,
       {"--mode", "poll", "--poll-quiet-interval", "200ms"}, "\n\n", 3},  // the first round and one per line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawTarget target({.messages = subscriptionAnswer({stringUpdate("/interfaces/interface[name=eth0]/name", "eth0")},
                                                     false),
                      .end = c.end,
                      .method = "Subscribe"});
    std::vector<std::string> args = {"subscribe", "/interfaces"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto begin = std::chrono::steady_clock::now();
    ProcessResult run = runGnmi(target.address(), args, {.stdinText = c.input}, 10s);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(linesOf(run.out).size(), c.lines) << run.out;
  }
}

// A Set answer must acknowledge each operation with its own op and path.
TEST(HostileDevice, SetResultsThatDoNotAcknowledgeEveryOperationAreStatusOne) {
  auto result = [](gnmi::UpdateResult::Operation op, std::string_view path) {
    gnmi::UpdateResult r;
    r.set_op(op);
    *r.mutable_path() = pathOf(path);
    return r;
  };
  const std::string mtu = "/interfaces/interface[name=Ethernet1]/config/mtu";
  const std::string gone = "/interfaces/interface[name=Ethernet2]";
  const struct {
    std::string name;
    std::vector<gnmi::UpdateResult> results;
    int status;
    std::string named;  // on standard error
  } cases[] = {
      {"both acknowledged", {result(gnmi::UpdateResult::DELETE, gone), result(gnmi::UpdateResult::UPDATE, mtu)}, 0, ""},
      {"no results", {}, 1, "DELETE " + gone + ", UPDATE " + mtu},
      {"an INVALID op", {result(gnmi::UpdateResult::DELETE, gone), result(gnmi::UpdateResult::INVALID, mtu)}, 1,
       ": UPDATE " + mtu + "\n"},
      {"another path", {result(gnmi::UpdateResult::DELETE, gone), result(gnmi::UpdateResult::UPDATE, "/x")}, 1,
       ": UPDATE " + mtu + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gnmi::SetResponse response;
    response.set_timestamp(1);
    for (const gnmi::UpdateResult& r : c.results) *response.add_response() = r;
    RawTarget target({.messages = {response.SerializeAsString()}, .method = "Set"});
    ProcessResult set = runGnmi(target.address(), {"set", "--delete", gone, "--update", mtu + "=9000"});
    EXPECT_EQ(set.status, c.status) << set.err;
    EXPECT_NE(set.out.find("timestamp: 1 "), std::string::npos) << set.out;  // the answer is shown all the same
    if (c.status == 0) {
      EXPECT_EQ(set.err, "");
    } else {
      EXPECT_TRUE(set.err.starts_with("gnmi: the device did not acknowledge ")) << set.err;
      EXPECT_NE(set.err.find(c.named), std::string::npos) << set.err;
    }
  }
}

// Subscription responses and Set answers are printed from their wire form
// too: half a million updates or results stay under the bound every run is
// held to, where parsed they took some 600 MB.
TEST(HostileDevice, LargeSubscriptionResponsesAndSetAnswersArePrintedInBoundedMemory) {
  constexpr size_t kCount = 500'000;
  // A GetResponse of one notification is a SubscribeResponse of it: both hold it in field 1.
  const std::vector<std::string> floodMessages = {manyUpdates(kCount, 1000), subscriptionAnswer({}).back()};
  RawTarget flood({.messages = floodMessages, .end = Script::End::kStall, .method = "Subscribe"});
  gnmi::SetResponse results;
  results.set_timestamp(1);
  for (size_t i = 0; i < kCount; ++i) {
    gnmi::UpdateResult& result = *results.add_response();
    result.set_op(gnmi::UpdateResult::UPDATE);
    *result.mutable_path() = pathOf("/interfaces/interface[name=eth" + std::to_string(i % 1000) + "]/config/mtu");
  }
  RawTarget set({.messages = {results.SerializeAsString()}, .method = "Set"});
  // Two devices whose streams end after the flood: across targets the streams share one driver.
  const Script ending{.messages = floodMessages, .method = "Subscribe"};
  RawTarget floodA(ending), floodB(ending);
  const struct {
    std::string name;
    const RawTarget& target;
    std::vector<std::string> subcommand;
    size_t lines;
  } cases[] = {
      {"subscribe, text", flood, {"subscribe", "--mode", "once", "/interfaces"}, kCount},
      {"subscribe, json", flood, {"subscribe", "--mode", "once", "/interfaces", "--format", "json"}, 2},
      {"subscribe, stream mode across two devices", floodA, {"subscribe", "/interfaces", "--address", floodB.address()},
       2 * kCount},
      {"set, text", set, {"set", "--update", "/interfaces/interface[name=eth0]/config/mtu=9000"}, kCount + 1},
      {"set, json", set, {"set", "--update", "/interfaces/interface[name=eth0]/config/mtu=9000", "--format", "json"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeRun run = probe(c.target.address(), {}, 60s, c.subcommand);
    EXPECT_EQ(run.process.status, 0) << run.process.err.substr(0, 2000);
    EXPECT_EQ(static_cast<size_t>(std::count(run.process.out.begin(), run.process.out.end(), '\n')), c.lines);
    expectBoundedPeak(run);
    summarize(c.name, run);
  }
}

// Output that cannot be written ends the run with its reason and status 1.
TEST(HostileDevice, AFullStandardOutputIsStatusOne) {
  RawTarget target({.messages = subscriptionAnswer({stringUpdate("/interfaces/interface[name=eth0]/name", "eth0")}),
                    .end = Script::End::kStall,
                    .method = "Subscribe"});
  const std::string full = "standard output: No space left on device";
  ProcessResult subscribe = runGnmiInto("/dev/full", target.address(), {"subscribe", "/interfaces"}, {}, 10s);
  EXPECT_EQ(subscribe.status, 1) << subscribe.err;
  EXPECT_NE(subscribe.err.find(full), std::string::npos) << subscribe.err;
  for (const char* format : {"text", "json"}) {
    ProcessResult dryRun = runGnmiInto(
        "/dev/full", target.address(),
        {"set", "--dry-run", "--format", format, "--update", "/interfaces/interface[name=e1]/config/mtu=9000"});
    EXPECT_EQ(dryRun.status, 1) << dryRun.err;
    EXPECT_EQ(dryRun.err, "gnmi: " + full + "\n");
  }
}

// A signal ends a subscription within a second even while standard output
// is a FIFO whose reader never reads.
TEST(HostileDevice, ASignalEndsASubscriptionWhoseOutputIsBlocked) {
  gnmi::SubscribeResponse big;
  for (int i = 0; i < 1000; ++i) {
    *big.mutable_update()->add_update() = stringUpdate("/interfaces/interface[name=eth" + std::to_string(i) + "]/name",
                                                       std::string(100, 'x'));
  }
  RawTarget target({.messages = {big.SerializeAsString()}, .end = Script::End::kFlood, .method = "Subscribe"});
  const std::string fifo = ::testing::TempDir() + "hostile-blocked-fifo";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // held open, never read
  ASSERT_GE(reader, 0);
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const auto begin = std::chrono::steady_clock::now();
    ProcessResult run = runGnmiInto(fifo, target.address(), {"subscribe", "/interfaces"},
                                    {.signal = signal, .signalAfter = 500ms}, 10s);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    EXPECT_EQ(run.status, 0) << run.err;
  }
  ::close(reader);
  ::unlink(fifo.c_str());
}


// ----- one hostile device among several -----------------------------------------

// What cannot be read or shown of one device's answer fails that device
// alone: a healthy device beside it is answered and reported ok, the run
// ends with the hostile one named as failed (the probe counts it instead).
TEST(HostileDevice, AmongSeveralDevicesAHostileAnswerFailsThatDeviceAlone) {
  const std::string name = "/interfaces/interface[name=eth0]/name";
  gnmi::SubscribeResponse failedSync;
  failedSync.set_sync_response(false);
  const std::vector<std::string> unsynced = {failedSync.SerializeAsString()};
  const Script getAnswer = answering(answer({stringUpdate(name, "eth0")}));
  const Script oversized = answering(manyUpdates(100'000, 1000));  // about 6 MB
  const Script subscribeAnswer{.messages = subscriptionAnswer({stringUpdate(name, "eth0")}), .method = "Subscribe"};
  const std::vector<std::string> once = {"subscribe", "--mode", "once", "/interfaces"};
  const std::vector<std::string> stream = {"subscribe", "/interfaces"};
  // "(NAME) ", built by appending: gcc 12 warns falsely (-Wrestrict) about "(" + text.
  auto slot = [](const std::string& target) {
    std::string label = "(";
    label += target;
    return label + ") ";
  };
  const struct {
    std::string name;
    std::vector<std::string> args;
    Script healthy, hostile;
    std::string failure;  // in the hostile device's summary line
  } cases[] = {
      {"subscribe once, bytes that are no response", once, subscribeAnswer,
       {.messages = {"\xff\xff\xff\xff"}, .end = Script::End::kStall, .method = "Subscribe"},
       "malformed SubscribeResponse"},
      {"subscribe once, a failed sync", once, subscribeAnswer,
       {.messages = unsynced, .end = Script::End::kStall, .method = "Subscribe"}, "initial sync failed"},
      {"subscribe stream, bytes that are no response, then the end", stream, subscribeAnswer,
       {.messages = {"\xff\xff\xff\xff"}, .method = "Subscribe"}, "malformed SubscribeResponse"},
      {"subscribe stream, bytes that are no response, then nothing", stream, subscribeAnswer,
       {.messages = {"\xff\xff\xff\xff"}, .end = Script::End::kStall, .method = "Subscribe"},
       "malformed SubscribeResponse"},
      {"subscribe stream, a failed sync", stream, subscribeAnswer,
       {.messages = unsynced, .end = Script::End::kStall, .method = "Subscribe"}, "initial sync failed"},
      {"get, bytes that are no response", {"get", "/interfaces"}, getAnswer, answering("\xff\xff\xff\xff"),
       "malformed GetResponse"},
      {"get, an answer over the size taken", {"get", "--max-message-size", "1MiB", "/interfaces"}, getAnswer,
       oversized, "a larger answer is taken with --max-message-size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawTarget healthy(c.healthy), hostile(c.hostile);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--timeout", "5s", "--address", healthy.address()});
    const auto begin = std::chrono::steady_clock::now();
    ProcessResult run = runGnmi(hostile.address(), args);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 4s) << "the hostile device was waited for";
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find(slot(healthy.address()) + name + " = eth0\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(slot(hostile.address())), std::string::npos) << run.out;
    const std::string summary = "gnmi: " + healthy.address() + ": ok\ngnmi: " + hostile.address() + ": failed: ";
    const size_t at = run.err.find(summary);
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_NE(run.err.substr(at).find(c.failure), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("\ngnmi: 2 targets: 1 ok, 1 failed\n")) << run.err;
  }

  // The probe counts the hostile device among the failed ones and goes on;
  // each device's answer is bounded, so many in flight stay within memory.
  const struct {
    std::string name;
    std::vector<std::string> options;
    Script hostile;
    std::string failure, hint;  // in the hostile device's record
  } probeCases[] = {
      {"bytes that are no response", {}, answering("\xff\xff\xff\xff"), "malformed GetResponse", ""},
      {"an answer over the size taken", {"--max-message-size", "1MiB"}, oversized,
       "rpc error: code = ResourceExhausted desc = Received message larger than max",
       "; a larger answer is taken with --max-message-size\""},
  };
  for (const auto& c : probeCases) {
    SCOPED_TRACE(c.name);
    RawTarget healthy(getAnswer), hostile(c.hostile);
    std::vector<std::string> args = {"probe", "--address", healthy.address()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProcessResult probe = runGnmi(hostile.address(), args);
    EXPECT_EQ(probe.status, 0) << probe.err;
    for (const std::string& record :
         {healthy.address() + ": 0 errors\"", hostile.address() + ": " + c.failure, hostile.address() + ": 1 errors\"",
          std::string("msg=\"1 errors\""), std::string("msg=\"50 percent failed\"")}) {
      EXPECT_NE(probe.err.find(record), std::string::npos) << record << "\n" << probe.err;
    }
    if (!c.hint.empty()) {
      EXPECT_NE(probe.err.find(c.hint), std::string::npos) << probe.err;
    }
  }
  // One device is bounded only when a size is asked for.
  RawTarget alone(oversized);
  ProcessResult bounded = runGnmi(alone.address(), {"probe", "--max-message-size", "1MiB"});
  EXPECT_EQ(bounded.status, 0) << bounded.err;
  EXPECT_NE(bounded.err.find("msg=\"1 errors\""), std::string::npos) << bounded.err;
}

}  // namespace
}  // namespace hostile
