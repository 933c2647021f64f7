// The OpenConfig catalogue as the subcommands' model, through the real
// binary: schema and validate offline, get --format tree and set against the
// device simulator serving interfaces, system and BGP data.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <fstream>

#include "tests/support/runProcess.h"
#include "tests/support/targetFixture.h"

namespace e2e {

using testsupport::BinaryPath;
using testsupport::ProcessInput;
using testsupport::ProcessResult;
using testsupport::RunProcess;

namespace {

using namespace std::chrono_literals;

// Goes to the fixture and, in start(), to the simulator as the password it demands. The two must
// agree, or the device would answer run() with Unauthenticated instead of data.
constexpr const char* kPassword = "Pa55-model-secret";
// A std::string rather than a char pointer, so that kEth1 + "/config/mtu" concatenates. It ends
// without a slash; each use adds its own.
const std::string kEth1 = "/interfaces/interface[name=Ethernet1]";

// Configuration beyond interfaces, module-qualified as RFC 7951 writes it.
constexpr const char* kDeviceData = R"({
  "openconfig-interfaces:interfaces": {"interface": [
    {"name": "Ethernet1", "config": {"name": "Ethernet1", "type": "iana-if-type:ethernetCsmacd", "mtu": 1500,
                                     "description": "to spine1"},
     "state": {"name": "Ethernet1", "type": "iana-if-type:ethernetCsmacd", "oper-status": "UP",
               "counters": {"in-octets": "982451653"}}},
    {"name": "Loopback0", "config": {"name": "Loopback0", "type": "iana-if-type:softwareLoopback"}}]},
  "openconfig-system:system": {"config": {"hostname": "leaf1", "domain-name": "example.net"}},
  "openconfig-network-instance:network-instances": {"network-instance": [
    {"name": "default", "config": {"name": "default"},
     "protocols": {"protocol": [
       {"identifier": "openconfig-policy-types:BGP", "name": "bgp",
        "config": {"identifier": "openconfig-policy-types:BGP", "name": "bgp"},
        "bgp": {"global": {"config": {"as": 65001, "router-id": "10.0.0.1"}},
                "neighbors": {"neighbor": [
                  {"neighbor-address": "10.0.0.2",
                   "config": {"neighbor-address": "10.0.0.2", "peer-as": 65002}}]}}}]}}]}
})";

// Puts a document in the test's temporary directory, replacing any file of that name, and returns
// its path. The tests need the path twice: as an argument, and in the expected output, since
// validate begins its lines with the path it was given. Several tests write model-device.json,
// each with the same text.
std::string written(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before a process is started to read it.
  std::ofstream(path, std::ios::trunc) << text;
  return path;
}

// Runs the binary with just the arguments given: no address, no password file. A test that passes
// through here therefore shows that the subcommand works without a device. Tests that need one go
// through ModelDeviceTest::run instead.
ProcessResult gnmi(std::vector<std::string> args, const ProcessInput& input = {}) {
  args.insert(args.begin(), BinaryPath("gnmi"));
  return RunProcess(args, 30s, input);
}

// The element returned points into the parser's own storage, so the parser must outlive it and
// must not parse anything else while it is in use; that is why the caller supplies it. A failed
// parse is recorded with the first 2000 characters of the text, as a whole tree would swamp the
// log.
simdjson::dom::element parsed(simdjson::dom::parser& parser, const std::string& text) {
  simdjson::dom::element doc;
  EXPECT_EQ(parser.parse(text).get(doc), simdjson::SUCCESS) << text.substr(0, 2000);
  return doc;
}

// Counts newline characters, so a last line without one is not counted. A result of 1 for JSON
// output thus also shows that the line was ended.
size_t lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// ----- schema: offline, no connection settings needed -----------------------------

TEST(SchemaCommand, ShowsANodeOfAnyModuleAsTextAndJson) {
  ProcessResult mtu = gnmi({"schema", kEth1 + "/config/mtu"});
  ASSERT_EQ(mtu.status, 0) << mtu.err;
  // The whole output is compared, so a changed label or column width fails here. The key
  // [name=Ethernet1] of the question is gone from the first line: a schema node is the same for
  // all entries of a list. The range is the full one of a uint16, as the model sets no narrower
  // one.
  EXPECT_EQ(mtu.out,
            "/interfaces/interface/config/mtu\n"
            "  kind:            leaf\n"
            "  config:          true (configuration)\n"
            "  type:            uint16\n"
            "  range:           0..65535\n");
  EXPECT_EQ(mtu.err, "");

  // The same kind of question with no keys in the path, which schema accepts as well.
  ProcessResult neighbor = gnmi({"schema", "--format", "json",
                                 "/network-instances/network-instance/protocols/protocol/bgp/neighbors/neighbor"});
  ASSERT_EQ(neighbor.status, 0) << neighbor.err;
  EXPECT_EQ(lineCount(neighbor.out), 1u);
  simdjson::dom::parser parser;
  simdjson::dom::element doc = parsed(parser, neighbor.out);
  EXPECT_EQ(std::string_view(doc["kind"]), "list");
  EXPECT_EQ(std::string_view(doc["keys"].at(0)), "neighbor-address");

  ProcessResult search = gnmi({"schema", "--search", "router-id", "/network-instances"});
  ASSERT_EQ(search.status, 0) << search.err;
  // The two spaces after router-id are part of the match: they end the path column, so a longer
  // name that merely begins with router-id would not do.
  EXPECT_NE(search.out.find("/network-instances/network-instance/protocols/protocol/bgp/global/config/router-id  "
                            "leaf  "),
            std::string::npos)
      << search.out;
}

TEST(SchemaCommand, StatusesAndTheCompletionQuestion) {
  // Status 1 means a well-formed question that the model answers with nothing, as here and for the
  // search without a hit. Status 2 means the command line itself is wrong: an empty search text, a
  // negative depth, a format that schema does not offer, or a path that does not parse.
  ProcessResult unknown = gnmi({"schema", "/interfaces/nothing"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "gnmi: no node \"nothing\" below /interfaces; it holds interface\n");
  EXPECT_EQ(gnmi({"schema", "--search", "no-such-name-anywhere"}).status, 1);
  EXPECT_EQ(gnmi({"schema", "--search", ""}).status, 2);
  EXPECT_EQ(gnmi({"schema", "--depth", "-1"}).status, 2);
  EXPECT_EQ(gnmi({"schema", "--format", "tree"}).status, 2);
  ProcessResult malformed = gnmi({"schema", "/interfaces/interface[name=Ethernet1"});
  EXPECT_EQ(malformed.status, 2);
  // The message quotes the path from the unclosed bracket on, not from its start.
  EXPECT_EQ(malformed.err, "gnmi: failed to find ']' in \"[name=Ethernet1\"\n");
  // A password file nobody can read does not matter: the model is not a device.
  EXPECT_EQ(gnmi({"schema", "--password-file", "/nonexistent/pw", "/system"}).status, 0);

  // For shell completion: of the children of interface, config is the one that begins with "co".
  // The answer is the whole word, with the key as typed, and its final slash lets the user go on
  // below config.
  ProcessResult complete = gnmi({"schema", "--complete=" + kEth1 + "/co"});
  ASSERT_EQ(complete.status, 0) << complete.err;
  EXPECT_EQ(complete.out, kEth1 + "/config/\n");
  // Nothing to complete is not an error, unlike the unknown node above: the status is 0 and the
  // output empty.
  ProcessResult none = gnmi({"schema", "--complete=/nope/"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");
}

// ----- validate: offline ------------------------------------------------------------

TEST(ValidateCommand, ValidDocumentsOfEveryKind) {
  const std::string device = written("model-device.json", kDeviceData);
  ProcessResult ok = gnmi({"validate", device});
  EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
  EXPECT_EQ(ok.out, device + ": valid\n");

  // Rooted below the top, from standard input.
  ProcessResult config = gnmi({"validate", "--path", kEth1 + "/config", "-"},
                              {.stdinText = R"({"name": "Ethernet1", "mtu": 9000, "description": "uplink"})"});
  // With --path the document is the content of that node, so its members are those of config
  // itself, with no interfaces wrapper around them.
  EXPECT_EQ(config.status, 0) << config.out << config.err;
  EXPECT_EQ(config.out, "standard input: valid\n");
}

TEST(ValidateCommand, ViolationsAreListedEachWithItsPath) {
  // Three faults in two modules, so that checking must go on past the first: 70000 is above the
  // 65535 a uint16 can hold, the type names an identity that does not exist, and the hostname
  // contains a space and an exclamation mark.
  const std::string bad = written("model-bad.json", R"({
    "openconfig-interfaces:interfaces": {"interface": [
      {"name": "e1", "config": {"name": "e1", "mtu": 70000, "type": "iana-if-type:noSuchType"}}]},
    "openconfig-system:system": {"config": {"hostname": "bad host!"}}})");
  ProcessResult text = gnmi({"validate", bad});
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_NE(text.out.find(bad + ": /interfaces/interface[name=e1]/config/mtu: "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(bad + ": /interfaces/interface[name=e1]/config/type: "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(bad + ": /system/config/hostname: "), std::string::npos) << text.out;
  EXPECT_TRUE(text.out.ends_with(bad + ": 3 violations\n")) << text.out;
  EXPECT_EQ(text.out.find("E_"), std::string::npos) << "an internal type name: " << text.out;

  // A member the model lacks, beside one it has.
  ProcessResult unknown = gnmi({"validate", "-"}, {.stdinText = R"({"openconfig-system:system": {"nothing": 1,
                                                                    "config": {"hostname": "r1"}}})"});
  // The valid sibling config is not reported, and the count is worded in the singular.
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "standard input: /system/nothing: no such node in the model\nstandard input: 1 violation\n");

  ProcessResult json = gnmi({"validate", "--format", "json", bad});
  EXPECT_EQ(json.status, 1);
  // One object on one line however many violations it lists, here three, so that output can be
  // read line by line.
  ASSERT_EQ(lineCount(json.out), 1u) << json.out;
  simdjson::dom::parser parser;
  simdjson::dom::element doc = parsed(parser, json.out);
  EXPECT_FALSE(bool(doc["valid"]));
  EXPECT_EQ(simdjson::dom::array(doc["violations"]).size(), 3u);
  EXPECT_EQ(std::string_view(doc["violations"].at(0)["path"]), "/interfaces/interface[name=e1]/config/mtu");
}

// State data is fine in a document unless it is to be configuration; a whole
// configuration must also hold what the model makes mandatory.
TEST(ValidateCommand, ConfigOnlyAndComplete) {
  // The same document passes a plain validate in ValidDocumentsOfEveryKind. It is the state
  // container of Ethernet1 that --config-only refuses.
  const std::string device = written("model-device.json", kDeviceData);
  ProcessResult configOnly = gnmi({"validate", "--config-only", device});
  EXPECT_EQ(configOnly.status, 1);
  EXPECT_NE(configOnly.out.find(kEth1 + "/state"), std::string::npos) << configOnly.out;
  EXPECT_NE(configOnly.out.find("state data, not configuration"), std::string::npos) << configOnly.out;

  // Two ways to lack the mandatory type: e1 has a config without it, e2 has no config at all. Both
  // pass the plain check, and --complete must report the path for both, even where the container
  // around it is absent.
  const std::string untyped = written("model-untyped.json", R"({"openconfig-interfaces:interfaces": {"interface": [
      {"name": "e1", "config": {"name": "e1", "mtu": 1500}}, {"name": "e2"}]}})");
  EXPECT_EQ(gnmi({"validate", untyped}).status, 0);
  ProcessResult complete = gnmi({"validate", "--complete", untyped});
  EXPECT_EQ(complete.status, 1);
  EXPECT_NE(complete.out.find("/interfaces/interface[name=e1]/config/type"), std::string::npos) << complete.out;
  EXPECT_NE(complete.out.find("/interfaces/interface[name=e2]/config/type"), std::string::npos) << complete.out;
}

TEST(ValidateCommand, UnreadableInputAndUsageAreStatusTwo) {
  const std::string device = written("model-device.json", kDeviceData);
  // The unreadable file comes first and the valid one second, so the status of 2 must survive a
  // later success. The failure goes to standard error and the verdict on the other file to
  // standard output.
  ProcessResult missing = gnmi({"validate", "/nonexistent/doc.json", device});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("/nonexistent/doc.json"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, device + ": valid\n") << "the other files are still checked";
  EXPECT_EQ(gnmi({"validate"}).status, 2);
  // A path the model lacks is a usage error here, status 2, while schema answers the same mistake
  // with 1.
  EXPECT_EQ(gnmi({"validate", "--path", "/nope", device}).status, 2);
  // Standard input can be read through just once, so naming it twice is refused.
  EXPECT_EQ(gnmi({"validate", "-", "-"}).status, 2);
  EXPECT_EQ(gnmi({"validate", "/"}).status, 2);  // a directory
}

// ----- against the simulator ----------------------------------------------------------

class ModelDeviceTest : public testsupport::TargetFixture {
 protected:
  ModelDeviceTest() : TargetFixture(kPassword) {}

  // Called by each test before run(), which needs the address of target_. It is not in SetUp
  // because the tests want different devices: one with a data file, one with a fault, one with
  // neither. The credentials are set last and override the caller's. ASSERT_NE needs a function
  // returning void, so the device is left in target_ rather than returned.
  void start(gnmitarget::TargetOptions options = {}) {
    options.username = "admin";
    options.password = kPassword;
    target_ = startTarget(options);
    ASSERT_NE(target_, nullptr);
  }

  // The connection flags go after the arguments, so that the subcommand stays the first word.
  ProcessResult run(std::vector<std::string> args) {
    args.insert(args.end(), {"--address", target_->address(), "--password-file", passwordFile_});
    return runGnmi(args, 30s);
  }

  // Held by the fixture object, which GoogleTest makes anew for each test, so a change set in one
  // test is not seen in another.
  std::unique_ptr<gnmitarget::Target> target_;
};

// Every interface's type decodes (an iana-if-type identity), and data of
// other modules as well.
TEST_F(ModelDeviceTest, GetTreeDecodesAnyPathOfTheCatalogue) {
  start({.dataFile = written("model-device.json", kDeviceData)});
  // Both encodings must give the same tree, so one set of expectations serves for the two.
  for (const std::string encoding : {"json_ietf", "proto"}) {
    SCOPED_TRACE(encoding);
    ProcessResult tree = run({"get", "--format", "tree", "--encoding", encoding, "/interfaces", "/system",
                              "/network-instances"});
    ASSERT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(tree.err, "");
    simdjson::dom::parser parser;
    // Three paths were asked for, yet the output has to parse as a single document with all three
    // modules at its top.
    simdjson::dom::element doc = parsed(parser, tree.out);
    simdjson::dom::element eth1 = doc["openconfig-interfaces:interfaces"]["interface"].at(0);
    EXPECT_EQ(std::string_view(eth1["config"]["type"]), "iana-if-type:ethernetCsmacd");
    // A string and not a number, although the value would fit in 32 bits: RFC 7951 writes 64-bit
    // integers in quotes. The AS number below is a 32-bit type and stays a plain number.
    EXPECT_EQ(std::string_view(eth1["state"]["counters"]["in-octets"]), "982451653");
    EXPECT_EQ(std::string_view(doc["openconfig-system:system"]["config"]["hostname"]), "leaf1");
    simdjson::dom::element bgp =
        doc["openconfig-network-instance:network-instances"]["network-instance"].at(0)["protocols"]["protocol"].at(
            0)["bgp"];
    EXPECT_EQ(int64_t(bgp["global"]["config"]["as"]), 65001);
  }
  ProcessResult leaf = run({"get", "--format", "tree", "/system/config/hostname"});
  ASSERT_EQ(leaf.status, 0) << leaf.err;
  EXPECT_NE(leaf.out.find("\"hostname\": \"leaf1\""), std::string::npos) << leaf.out;
}

// Updates the model refuses are each named once, by the path in path text,
// and a summary says the tree is partial.
TEST_F(ModelDeviceTest, GetTreeListsRefusedUpdatesOnceAndSaysTheTreeIsPartial) {
  start({.fault = "unknown-path"});
  ProcessResult tree = run({"get", "--format", "tree", "/interfaces/interface[name=*]/config/mtu"});
  EXPECT_EQ(tree.status, 1);
  EXPECT_TRUE(tree.err.starts_with("gnmi: /interfaces/interface[name=Ethernet1]/config/bogus: no such node in the "
                                    "model\ngnmi: /interfaces/interface[name=Ethernet2]/config/bogus: "))
      << tree.err;
  EXPECT_TRUE(tree.err.ends_with(
      "\ngnmi: 0 of 6 updates decoded, 6 refused: no such node in the model; the tree printed is partial\n"))
      << tree.err;
  // Six refusals and the summary make seven lines; an update reported twice would make eight.
  EXPECT_EQ(lineCount(tree.err), 7u) << tree.err;
  // With nothing decoded the output is still a JSON document, an empty one.
  EXPECT_EQ(tree.out, "{}\n");
}

TEST_F(ModelDeviceTest, SetTakesTextsAsStringsAndRefusesStateData) {
  start();
  // The bare word uplink is not JSON; it is taken as the text of a string leaf, with no quotes
  // needed. Reading it back from the device shows that it arrived without added ones.
  ProcessResult uplink = run({"set", "--update", kEth1 + "/config/description=uplink"});
  ASSERT_EQ(uplink.status, 0) << uplink.err;
  ProcessResult read = run({"get", kEth1 + "/config/description"});
  EXPECT_EQ(read.out, kEth1 + "/config/description = uplink\n");

  // An identity named bare travels with its module.
  ProcessResult typed = run({"set", "--dry-run", "--update", kEth1 + "/config/type=softwareLoopback"});
  ASSERT_EQ(typed.status, 0) << typed.err;
  // The inner quotes belong to the JSON string being sent; protobuf text form escapes them.
  EXPECT_NE(typed.out.find(R"(json_ietf_val: "\"iana-if-type:softwareLoopback\"")"), std::string::npos) << typed.out;

  // The uplink change above did reach the device, so later counts are compared with this reading,
  // not with zero.
  const size_t before = target_->setCalls();
  ProcessResult state = run({"set", "--update", kEth1 + "/state/oper-status=DOWN"});
  EXPECT_EQ(state.status, 1);
  // The report names the state container, where state data begins, and not the oper-status leaf
  // that was asked for.
  EXPECT_EQ(state.err, "gnmi: " + kEth1 + "/state: state data, not configuration\n"
                       "gnmi: 1 violation of the model; nothing was sent\n");
  // Broken JSON for a numeric leaf is an error, not text as it was for the description, and it too
  // stops the run before anything is sent.
  ProcessResult syntax = run({"set", "--update", kEth1 + "/config/mtu={9000"});
  EXPECT_EQ(syntax.status, 1);
  EXPECT_NE(syntax.err.find("JSON"), std::string::npos) << syntax.err;
  EXPECT_EQ(target_->setCalls(), before);

  // Beyond interfaces: checked against the catalogue, then sent as given.
  ProcessResult hostname = run({"set", "--dry-run", "--update", "/system/config/hostname=r1"});
  EXPECT_EQ(hostname.status, 0) << hostname.err;
  // The arguments reach the process as a list, with no shell to split them, so the space stays in
  // the value. A dry run checks against the model as a real one does, and fails with the same
  // status 1.
  ProcessResult badHostname = run({"set", "--dry-run", "--update", "/system/config/hostname=bad host!"});
  EXPECT_EQ(badHostname.status, 1);
  EXPECT_NE(badHostname.err.find("/system/config/hostname: "), std::string::npos) << badHostname.err;
}

}  // namespace
}  // namespace e2e
