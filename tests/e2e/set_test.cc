// gnmi set as a process against the device simulator: what it changes is
// read back with the toolkit's Get, and what it refuses never reaches the
// device (the simulator counts Set calls).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include "gnmiclient/client.h"
#include "gnmiclient/operation.h"
#include "gnmiclient/path.h"
#include "tests/support/runProcess.h"
#include "tests/support/targetFixture.h"
#include "tools/gnmi-target/target.h"

namespace e2e {

using testsupport::BinaryPath;
using testsupport::ProcessResult;
using testsupport::RunProcess;

namespace {

using namespace std::chrono_literals;

// The interface that the tests change. Tests compare against its starting values on the simulator:
// mtu 1500 and description "uplink to spine1".
const std::string kEth1 = "/interfaces/interface[name=Ethernet1]";

// Changes go through the binary by set, while get and leaf read the device through the client
// library, so a fault in the command's own output cannot hide a wrong result. start has to run
// first, because the other helpers use target_.
class SetTest : public testsupport::TargetFixture {
 protected:
  SetTest() : TargetFixture(kPassword) {}

  void start(gnmitarget::TargetOptions options = {}) {
    // Credentials are set over whatever the caller passed, so that the device, the command line
    // and config() agree. Other options, such as readOnly, are kept.
    options.username = "admin";
    options.password = kPassword;
    target_ = startTarget(options);
    ASSERT_NE(target_, nullptr);
  }

  ProcessResult set(std::vector<std::string> args) {
    // The arguments begin with the subcommand. The caller's operations follow in the order given.
    std::vector<std::string> argv = {"set", "--address", target_->address(), "--password-file", passwordFile_};
    argv.insert(argv.end(), args.begin(), args.end());
    return runGnmi(argv, 30s);
  }

  gnmi::Config config() const { return {.Addr = target_->address(), .Password = kPassword, .Username = "admin"}; }
  base::Context context() const { return gnmi::NewContext(base::Context::Background(), config()); }

  // Every leaf at or below the paths as path text -> value text; an error
  // when the device refuses the Get.
  base::Result<std::map<std::string, std::string>> get(const std::vector<std::string>& paths) const {
    // Each call dials its own connection, so the concurrent getters below share no client.
    auto client = gnmi::Dial(config());
    if (!client.ok()) return client.error();
    auto request = gnmi::NewGetRequest(gnmi::SplitPaths(paths), "");
    if (!request.ok()) return request.error();
    auto response = (*client)->Get(context(), *request);
    if (!response.ok()) return response.error();
    std::map<std::string, std::string> leaves;
    for (const gnmi::Notification& notification : response->notification()) {
      const std::string prefix = gnmi::StrPath(&notification.prefix());
      for (const gnmi::Update& update : notification.update()) {
        const std::string path = gnmi::StrPath(&update.path());
        // An empty prefix prints as "/", and joining that to "/interfaces" would give
        // "//interfaces", so it is left out. If a path comes twice, the later value stays.
        leaves[prefix == "/" ? path : prefix + path] = gnmi::StrVal(update.val());
      }
    }
    return leaves;
  }

  std::string leaf(const std::string& path) const {
    auto leaves = get({path});
    // Errors and wrong counts come back as text in angle brackets. They match no expected value,
    // and the failed comparison then prints the reason.
    if (!leaves.ok()) return "<" + leaves.error().message() + ">";
    if (leaves->size() != 1) return "<" + std::to_string(leaves->size()) + " leaves>";
    return leaves->begin()->second;
  }

  static constexpr const char* kPassword = "Pa55-set-secret";
  std::unique_ptr<gnmitarget::Target> target_;
};

TEST_F(SetTest, AnUpdateIsSeenByTheNextGet) {
  start();
  // Values are JSON, so a string needs its own quotes. The leaf read back below is plain core,
  // without them.
  ProcessResult result = set({"--update", kEth1 + "/config/mtu=9000", "--update", kEth1 + R"(/config/description="core")"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Two updates are listed in command line order, followed by the timestamp. Its value varies, so
  // only the start of the output is compared.
  EXPECT_TRUE(result.out.starts_with("UPDATE " + kEth1 + "/config/mtu\nUPDATE " + kEth1 + "/config/description\n"
                                     "timestamp: "))
      << result.out;
  EXPECT_EQ(leaf(kEth1 + "/config/mtu"), "9000");
  EXPECT_EQ(leaf(kEth1 + "/config/description"), "core");
  // Both changes travelled in one Set call.
  EXPECT_EQ(target_->setCalls(), 1u);
}

TEST_F(SetTest, ReplaceRemovesWhatTheValueLeavesOutAndDeleteRemovesTheSubtree) {
  start();
  const std::string valueFile = ::testing::TempDir() + "set-config.json";
  // The value names no description, although Ethernet1 starts with one. That is the leaf the
  // replace has to remove.
  std::ofstream(valueFile, std::ios::trunc) << R"({"name": "Ethernet1", "mtu": 1400, "enabled": false})";
  ProcessResult result = set({"--replace", kEth1 + "/config=@" + valueFile, "--delete",
                              "/interfaces/interface[name=Ethernet2]", "--format", "json"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The delete was given second but is listed first: gNMI processes deletes before replaces, and
  // replaces before updates.
  EXPECT_NE(result.out.find(R"("results":[{"op":"DELETE","path":"/interfaces/interface[name=Ethernet2]"},)"
                            R"({"op":"REPLACE","path":")" + kEth1 + R"(/config"}]})"),
            std::string::npos)
      << result.out;
  auto config = get({kEth1 + "/config"});
  ASSERT_TRUE(config.ok()) << config.error().message();
  // The whole map is compared, so a description left behind would fail the test as surely as a
  // wrong mtu.
  EXPECT_EQ(*config, (std::map<std::string, std::string>{{kEth1 + "/config/enabled", "false"},
                                                         {kEth1 + "/config/mtu", "1400"},
                                                         {kEth1 + "/config/name", "Ethernet1"}}));
  auto names = get({"/interfaces/interface[name=*]/name"});
  ASSERT_TRUE(names.ok()) << names.error().message();
  // Ethernet2 is gone while Ethernet1 is still there, so the delete took only the entry it named.
  EXPECT_EQ(names->count("/interfaces/interface[name=Ethernet2]/name"), 0u);
  EXPECT_EQ(names->count(kEth1 + "/name"), 1u);
}

// The model check is off, so the device itself refuses the third operation.
TEST_F(SetTest, ARequestWhoseThirdOperationFailsChangesNothing) {
  start();
  const struct {
    std::vector<std::string> third;
    std::string code;
  } cases[] = {
      {{"--update", kEth1 + R"(/config/mtu={"a": 1})"}, "InvalidArgument"},
      {{"--update", R"(/nosuch/config/hostname="r1")"}, "NotFound"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The first two operations are valid by themselves. A device that applied them one by one
    // would be left with mtu 9100 and description "half".
    std::vector<std::string> args = {"--no-validate", "--update", kEth1 + "/config/mtu=9100", "--update",
                                     kEth1 + R"(/config/description="half")"};
    args.insert(args.end(), c.third.begin(), c.third.end());
    ProcessResult result = set(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("gnmi: rpc error: code = " + c.code + " desc = ")) << result.err;
    // A refusal by the device is one line on standard error, unlike the model check, which prints
    // a line for each violation.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // The starting values also have to hold for the second case, which runs against the same
    // device.
    EXPECT_EQ(leaf(kEth1 + "/config/mtu"), "1500");
    EXPECT_EQ(leaf(kEth1 + "/config/description"), "uplink to spine1");
  }
  // One call for each case, counted though refused: the requests did reach the device, so the
  // refusals are its own.
  EXPECT_EQ(target_->setCalls(), 2u);
}

TEST_F(SetTest, RefusedChangesNeverReachTheDevice) {
  start();
  // Each case lists one text for every violation expected, and the length of that list also drives
  // the summary and line count below. A new case must list them all.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> violations;  // each a part of one line on standard error
  } cases[] = {
      {"mtu out of range", {"--update", kEth1 + "/config/mtu=70000"},
       {"70000 is outside the range 0..65535 of type uint16"}},
      {"unknown enumeration name", {"--update", kEth1 + R"(/ethernet/config/duplex-mode="SIDEWAYS")"},
       {R"("SIDEWAYS" is not a value of)"}},
      {"key disagreeing with its key field", {"--update", kEth1 + R"(/config={"name": "Ethernet9"})"},
       {R"(holds "Ethernet9" but the entry's key name is "Ethernet1")"}},
      {"wrong-typed value", {"--update", kEth1 + R"(/config/enabled="yes")"}, {R"("yes" is not true or false)"}},
      {"malformed JSON", {"--update", kEth1 + R"(/config={"mtu": 1500,)"},
       {"the value is not JSON: The JSON document has an improper structure"}},
      {"state data", {"--update", kEth1 + "/state/admin-status=DOWN"}, {"/state: state data, not configuration"}},
      {"path outside the model", {"--update", R"(/system/config/nothing="r1")"},
       {"/system/config/nothing: no such node in the model"}},
      {"every violation of one request",
       {"--delete", "/interfaces/bogus", "--update", kEth1 + "/config/mtu=-1", "--update",
        kEth1 + R"(/config={"mtu": 99999, "enabled": 1})"},
       {"/interfaces/bogus: no such node", "/config/mtu: -1", "99999 is outside the range", "1 is not true or false"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult result = set(c.args);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "");
    for (const std::string& violation : c.violations) EXPECT_NE(result.err.find(violation), std::string::npos) << result.err;
    // The last case has 4 violations, so it ends with "4 violations of the model; nothing was
    // sent" and prints 5 lines. A case with one reads "1 violation" and prints 2.
    const std::string summary = std::to_string(c.violations.size()) +
                                (c.violations.size() == 1 ? " violation" : " violations") +
                                " of the model; nothing was sent\n";
    EXPECT_TRUE(result.err.ends_with(summary)) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), c.violations.size() + 1) << result.err;
  }
  // Checked once after the loop, as the count covers all the cases. Reading leaves back does not
  // add to it, since only Set calls are counted.
  EXPECT_EQ(target_->setCalls(), 0u);
  EXPECT_EQ(leaf(kEth1 + "/config/mtu"), "1500");
}

TEST_F(SetTest, DryRunPrintsTheRequestAndSendsNothing) {
  start();
  // The update path is relative and is completed by --prefix, so the printed request carries a
  // prefix of its own.
  ProcessResult result = set({"--dry-run", "--encoding", "json", "--prefix", kEth1, "--update", "config/mtu=9000"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("prefix {"), std::string::npos) << result.out;
  // The quotes come from the protobuf text format, which prints a bytes field as a string. The
  // JSON inside is the bare number 9000.
  EXPECT_NE(result.out.find("json_val: \"9000\""), std::string::npos) << result.out;
  EXPECT_EQ(target_->setCalls(), 0u);
  EXPECT_EQ(leaf(kEth1 + "/config/mtu"), "1500");
}

TEST_F(SetTest, BadCommandLinesAreStatusTwo) {
  start();
  // Faults that show before any request can be built: no operation, no value, an empty key, value
  // files that cannot be used, and unknown choices. /dev/zero never ends, so a reader without a
  // bound would not finish.
  const std::vector<std::string> cases[] = {
      {},
      {"--update", kEth1 + "/config/mtu"},
      {"--update", "/a[k=]=1"},
      {"--replace", kEth1 + "/config=@/nonexistent/value.json"},
      {"--replace", kEth1 + "/config=@"},
      {"--replace", kEth1 + "/config=@/dev/zero"},
      {"--replace", kEth1 + "/config=@/"},
      {"--encoding", "proto", "--update", kEth1 + "/config/mtu=1"},
      {"--format", "yaml", "--delete", kEth1},
  };
  for (const auto& args : cases) {
    ProcessResult result = set(args);
    // Status 2 marks a bad command line. Changes refused by the model or by the device end with 1.
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  EXPECT_EQ(target_->setCalls(), 0u);
}

TEST_F(SetTest, AReadOnlyDeviceRefusesWithItsStatus) {
  start({.readOnly = true});
  ProcessResult result = set({"--update", kEth1 + "/config/mtu=9000"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("gnmi: rpc error: code = PermissionDenied desc = "), std::string::npos) << result.err;
  // Also shows that read-only stops only changes: the Get still answers.
  EXPECT_EQ(leaf(kEth1 + "/config/mtu"), "1500");
}

TEST_F(SetTest, AnOnChangeSubscriptionSeesTheSet) {
  start();
  auto client = gnmi::Dial(config());
  ASSERT_TRUE(client.ok());
  // The deadline ends the stream should the change never come.
  auto stream = (*client)->Subscribe(context().WithTimeout(20s));
  ASSERT_TRUE(stream.ok());
  // Only the mtu leaf is watched, so changes elsewhere do not concern the stream.
  auto request = gnmi::NewSubscribeRequest(
      {.StreamMode = "on_change", .Paths = gnmi::SplitPaths({kEth1 + "/config/mtu"})});
  ASSERT_TRUE(request.ok());
  // Write returns an error value that is true when sending failed, hence ASSERT_FALSE.
  ASSERT_FALSE((*stream)->Write(*request));
  // Reads past the starting values. The Set has to wait for the sync, or 1600 could arrive as a
  // starting value and prove nothing about changes.
  for (;;) {
    auto response = (*stream)->Read();
    ASSERT_TRUE(response.ok() && *response != nullptr) << "ended before the initial sync";
    if ((*response)->sync_response()) break;
  }
  ASSERT_EQ(set({"--update", kEth1 + "/config/mtu=1600"}).status, 0);
  for (;;) {
    auto response = (*stream)->Read();
    ASSERT_TRUE(response.ok() && *response != nullptr) << "ended before the change was seen";
    const gnmi::Notification& notification = (*response)->update();
    // Messages without the new value are passed over. For a response that holds no update,
    // update() gives an empty notification, so its size is 0 and the loop reads on.
    if (notification.update_size() == 1 && gnmi::StrVal(notification.update(0).val()) == "1600") break;
  }
  (*stream)->Cancel();
}

// Each request sets mtu and description together: a Get that sees one without
// the other saw half a request.
TEST_F(SetTest, ConcurrentSettersAndGettersSeeWholeRequestsOnly) {
  start();
  constexpr int kSetters = 4, kSetsEach = 25, kGetters = 4;
  // Ties the two leaves together so that a reader can tell whether they match: 1005 gives mtu 1005
  // and the JSON string "d1005".
  auto pairFor = [](int value) {
    return gnmi::SetOptions{.Changes = {{gnmi::SetOperation::Update, kEth1 + "/config/mtu", std::to_string(value)},
                                        {gnmi::SetOperation::Update, kEth1 + "/config/description",
                                         "\"d" + std::to_string(value) + "\""}}};
  };
  auto sendSet = [&](int value) {
    auto client = gnmi::Dial(config());
    auto request = gnmi::NewSetRequest(pairFor(value));
    if (!client.ok() || !request.ok()) return false;
    return (*client)->Set(context(), *request).ok();
  };
  // Puts a matching pair in place before any getter starts. The starting values, 1500 and "uplink
  // to spine1", would be counted as torn.
  ASSERT_TRUE(sendSet(1000));

  std::atomic<bool> setting{true};
  std::atomic<int> failedSets{0}, torn{0}, gets{0};
  std::vector<std::thread> threads;
  for (int s = 0; s < kSetters; ++s) {
    // s is captured by value because the loop changes it while the threads run. The rest is shared
    // by reference, and the counters are atomic for that reason.
    threads.emplace_back([&, s] {
      for (int i = 0; i < kSetsEach; ++i) {
        // Every Set has a value of its own: setter 0 sends 1001 to 1025 and setter 3 sends 1076 to
        // 1100. No two requests write the same pair.
        if (!sendSet(1001 + s * kSetsEach + i)) ++failedSets;
      }
    });
  }
  for (int g = 0; g < kGetters; ++g) {
    threads.emplace_back([&] {
      while (setting) {
        auto leaves = get({kEth1 + "/config/mtu", kEth1 + "/config/description"});
        if (!leaves.ok()) {
          // A refused Get is counted as torn too, so the one check at the end covers both.
          ++torn;
          continue;
        }
        ++gets;
        // operator[] gives an empty string for a missing leaf, so half an answer counts as torn:
        // with mtu 1005 and no description, "" is compared with "d1005".
        if ((*leaves)[kEth1 + "/config/description"] != "d" + (*leaves)[kEth1 + "/config/mtu"]) ++torn;
      }
    });
  }
  // The order matters: getters loop until setting is false, so joining them before the flag is
  // cleared would never return. The setters occupy the first kSetters places in the vector.
  for (int s = 0; s < kSetters; ++s) threads[s].join();
  setting = false;
  for (size_t t = kSetters; t < threads.size(); ++t) threads[t].join();
  EXPECT_EQ(failedSets, 0);
  EXPECT_EQ(torn, 0);
  // Without a single good Get, a torn count of 0 would prove nothing.
  EXPECT_GT(gets, 0);
  // The first Set plus 4 * 25 from the threads makes 101.
  EXPECT_EQ(target_->setCalls(), 1u + kSetters * kSetsEach);
}

}  // namespace
}  // namespace e2e
