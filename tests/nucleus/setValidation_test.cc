/*
 * Tests the two steps a set request goes through once it is built: TakeTextsAsStrings turns plain
 * text into JSON strings where the target leaf takes text, and ValidateSetRequest checks paths and
 * values against the OpenConfig model. Most cases run through violationsOf, which builds the
 * request, applies both steps in that order and flattens the result to "path: reason" strings. The
 * expected strings are compared whole and in order, so a change to wording or to the order of
 * checks shows up here. The model has to be loaded before either step runs.
 */
#include "nucleus/setValidation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated/openconfig/yang.h"
#include "gnmiclient/client.h"

namespace nucleus {
namespace {

using gnmi::SetOperation;

// Once per process: the catalogue model refers to the schema tree loaded first.
const bool kModelLoaded = [] {
  // Init runs only when no schema tree is present yet, so a tree loaded elsewhere in the process
  // is kept.
  if (openconfig::SchemaTree() == nullptr) openconfig::Init();
  return openconfig::SchemaTree() != nullptr;
}();

base::Result<gnmi::SetRequest> requestOf(const gnmi::SetOptions& options) {
  // Reading the flag here makes a failed model load show up as its own failure. EXPECT is used
  // because ASSERT macros return without a value and cannot be used in a function that returns
  // one.
  EXPECT_TRUE(kModelLoaded);
  return gnmi::NewSetRequest(options);
}

std::vector<std::string> violationsOf(const gnmi::SetOptions& options) {
  auto request = requestOf(options);
  EXPECT_TRUE(request.ok()) << request.error().message();
  std::vector<std::string> texts;
  // A request that could not be built has no value to dereference, so the failure is recorded
  // above and an empty list comes back.
  if (!request.ok()) return texts;
  // The conversion has to come before validation: otherwise a bare word for a text leaf would be
  // judged as malformed JSON. It changes the request in place.
  TakeTextsAsStrings(*request);
  for (const SetViolation& violation : ValidateSetRequest(*request)) {
    texts.push_back(violation.Path + ": " + violation.Reason);
  }
  return texts;
}

// The value is passed on as typed, so a JSON string has to bring its own quotes: R"("DOWN")" is a
// string, while "large" is bare text.
gnmi::SetOptions updateOf(const std::string& path, const std::string& value) {
  return {.Changes = {{SetOperation::Update, path, value}}};
}

// The key in brackets matters to the tests: a value under this path that carries a different name,
// such as "Ethernet2", is a violation.
const std::string kEth1 = "/interfaces/interface[name=Ethernet1]";
const std::string kBgp =
    "/network-instances/network-instance[name=default]/protocols/protocol[identifier=BGP][name=bgp]/bgp";

TEST(ValidateSetRequest, EachKindOfViolationIsNamedWithItsPath) {
  // Each row holds one faulty request and its full expected output. Long lists of allowed names
  // are cut after eight, with the rest counted ("and 278 more"), while the five TPID names are all
  // shown. An update below a state container is reported at the container, so writing
  // state/oper-status names ".../state", whereas a delete is reported at the path it asked for.
  // The delete row has three faults in one request and expects three lines.
  const struct {
    std::string name;
    gnmi::SetOptions options;
    std::vector<std::string> violations;
  } cases[] = {
      {"mtu out of range", updateOf(kEth1 + "/config/mtu", "70000"),
       {kEth1 + "/config/mtu: 70000 is outside the range 0..65535 of type uint16"}},
      {"unknown enumeration name", updateOf(kEth1 + "/ethernet/config/duplex-mode", R"("SIDEWAYS")"),
       {kEth1 + "/ethernet/config/duplex-mode: \"SIDEWAYS\" is not a value of type enumeration; "
                "allowed: FULL, HALF"}},
      {"unknown identity", updateOf(kEth1 + "/config/type", R"("iana-if-type:noSuchType")"),
       {kEth1 + "/config/type: \"iana-if-type:noSuchType\" is not an identity of type identityref (based on "
                "interface-type); allowed: iana-if-type:a12MppSwitch, iana-if-type:aal2, iana-if-type:aal5, "
                "iana-if-type:actelisMetaLOOP, iana-if-type:adsl, iana-if-type:adsl2, iana-if-type:adsl2plus, "
                "iana-if-type:aflane8023 and 278 more"}},
      {"identity of another base", updateOf(kEth1 + "/config/tpid", R"("iana-if-type:ethernetCsmacd")"),
       {kEth1 + "/config/tpid: \"iana-if-type:ethernetCsmacd\" is not an identity of type identityref (based on "
                "TPID_TYPES); allowed: openconfig-vlan-types:TPID_0X8100, openconfig-vlan-types:TPID_0X88A8, "
                "openconfig-vlan-types:TPID_0X9100, openconfig-vlan-types:TPID_0X9200, "
                "openconfig-vlan-types:TPID_ANY"}},
      {"state data", updateOf(kEth1 + "/state/oper-status", R"("DOWN")"),
       {kEth1 + "/state: state data, not configuration"}},
      {"key leaf disagreeing with the path's key", updateOf(kEth1, R"({"name": "Ethernet2"})"),
       {kEth1 + "/name: the key leaf holds Ethernet2 but the entry's key is Ethernet1"}},
      {"config leaf disagreeing with the key", updateOf(kEth1 + "/config", R"({"name": "Ethernet2", "mtu": 1500})"),
       {kEth1 + "/config/name: holds \"Ethernet2\" but the entry's key name is \"Ethernet1\""}},
      {"subinterface index disagreeing with the key",
       updateOf(kEth1 + "/subinterfaces/subinterface[index=1]/config", R"({"index": 2})"),
       {kEth1 + "/subinterfaces/subinterface[index=1]/config/index: holds \"2\" but the entry's key index is \"1\""}},
      {"wrong-typed value", updateOf(kEth1 + "/config/mtu", R"("1500")"),
       {kEth1 + "/config/mtu: \"1500\" is a JSON string; type uint16 takes a JSON number"}},
      {"malformed JSON", updateOf(kEth1 + "/config", R"({"mtu": 1500,)"),
       {kEth1 + "/config: the value is not JSON: The JSON document has an improper structure: missing or "
                "superfluous commas, braces, missing keys, etc."}},
      {"a text for a number is a JSON syntax error", updateOf(kEth1 + "/config/mtu", "large"),
       {kEth1 + "/config/mtu: the value is not JSON: The JSON document has an improper structure: missing or "
                "superfluous commas, braces, missing keys, etc."}},
      {"path outside the model", updateOf("/system/config/nothing", R"("r1")"),
       {"/system/config/nothing: no such node in the model"}},
      {"origin of another model", {.Origin = "cli", .Changes = {{SetOperation::Update, kEth1 + "/config/mtu", "1500"}}},
       {kEth1 + "/config/mtu: the origin \"cli\" is not the model's (\"\" or \"openconfig\")"}},
      {"deletes outside the model or of state data",
       {.Changes = {{SetOperation::Delete, "/interfaces/foo"},
                    {SetOperation::Delete, "/interfaces/interface[nome=x]"},
                    {SetOperation::Delete, kEth1 + "/state/counters"}}},
       {"/interfaces/foo: no such node in the model", "/interfaces/interface[nome=x]: nome is not a key of the list",
        kEth1 + "/state/counters: state data, not configuration"}},
  };
  // The row's name is printed on a mismatch, since the compared strings alone may not tell which
  // case failed.
  for (const auto& c : cases) EXPECT_EQ(violationsOf(c.options), c.violations) << c.name;
}

// The whole catalogue, not only interfaces: identities, BGP, system.
TEST(ValidateSetRequest, ValidChangesPass) {
  // Covers the forms a valid request may take: a single leaf, a whole container, the root with a
  // module-qualified member, a prefix with relative paths, and plain "json" encoding. List entries
  // appear with their key both in the entry and in its config, which have to agree.
  const gnmi::SetOptions cases[] = {
      updateOf(kEth1 + "/config/mtu", "9000"),
      updateOf(kEth1 + "/config", R"({"name": "Ethernet1", "mtu": 1500, "description": "uplink", "enabled": true,
                                     "type": "iana-if-type:ethernetCsmacd"})"),
      updateOf("/", R"({"openconfig-interfaces:interfaces": {"interface": [{"name": "e1", "config": {"name": "e1"}}]}})"),
      {.Prefix = kEth1, .Origin = "openconfig",
       .Changes = {{SetOperation::Replace, "config/description", R"("core")"}, {SetOperation::Delete, "config/mtu"}}},
      {.Encoding = "json", .Changes = {{SetOperation::Update, kEth1 + "/config/enabled", "false"}}},
      updateOf("/system/config/hostname", R"("r1")"),
      updateOf(kBgp + "/neighbors/neighbor[neighbor-address=10.0.0.2]/config",
               R"({"neighbor-address": "10.0.0.2", "peer-as": 65002})"),
      updateOf(kBgp + "/global/config/as", "65001"),
  };
  // The message reads the first change, so a row needs at least one.
  for (const auto& c : cases) EXPECT_EQ(violationsOf(c), std::vector<std::string>{}) << c.Changes[0].Path;
}

TEST(ValidateSetRequest, EveryViolationIsCollectedNotOnlyTheFirst) {
  // The prefix is joined to the relative paths, and the empty path of the replace stands for
  // /interfaces itself. The values are chosen to break in several places at once: one replace body
  // alone holds five faults spread over two list entries.
  const gnmi::SetOptions options{
      .Prefix = "/interfaces",
      .Changes = {
          {SetOperation::Delete, "nothing"},
          {SetOperation::Update, "interface[name=e1]/config/mtu", "65536"},
          {SetOperation::Replace, "",
           R"({"interface": [{"name": "e1", "config": {"name": "e2", "mtu": 99000, "description": 5, "bogus": 1}},
                             {"name": "e3", "config": {"enabled": "no"}}]})"},
      }};
  // The order differs from that of the changes above: the delete comes first, then the replace,
  // then the update, although the update was listed before the replace. Within the replace, faults
  // in the values of both entries, e1 and e3, precede the disagreement between the key e1 and the
  // config name e2. The update's 65536, one above the limit, therefore comes last.
  EXPECT_EQ(violationsOf(options),
            (std::vector<std::string>{
                "/interfaces/nothing: no such node in the model",
                "/interfaces/interface[name=e1]/config/mtu: 99000 is outside the range 0..65535 of type uint16",
                "/interfaces/interface[name=e1]/config/description: 5 is not a JSON string (type string)",
                "/interfaces/interface[name=e1]/config/bogus: no such node in the model",
                "/interfaces/interface[name=e3]/config/enabled: \"no\" is not true or false (type boolean)",
                "/interfaces/interface[name=e1]/config/name: holds \"e2\" but the entry's key name is \"e1\"",
                "/interfaces/interface[name=e1]/config/mtu: 65536 is outside the range 0..65535 of type uint16",
            }));
}

// A value that is not JSON is the text the user meant where the leaf takes
// a text; elsewhere it stays as typed, for validation to name.
TEST(TakeTextsAsStrings, TextsBecomeTheLeafsJsonValue) {
  // Each row gives the text as typed, the field of the value it should end up in and the content
  // expected there. Bare "softwareLoopback" gains both quotes and its "iana-if-type:" prefix, and
  // text that is already JSON is left alone. For a number leaf or a container the text stays
  // unquoted in the JSON field, so validation can report it as bad JSON.
  const struct {
    std::string path, typed;
    gnmi::TypedValue::ValueCase kind;
    std::string sent;
  } cases[] = {
      {kEth1 + "/config/description", "uplink to spine1", gnmi::TypedValue::kJsonIetfVal, R"("uplink to spine1")"},
      {kEth1 + "/config/description", R"("already JSON")", gnmi::TypedValue::kJsonIetfVal, R"("already JSON")"},
      {kEth1 + "/config/type", "softwareLoopback", gnmi::TypedValue::kJsonIetfVal,
       R"("iana-if-type:softwareLoopback")"},
      {kEth1 + "/ethernet/config/duplex-mode", "FULL", gnmi::TypedValue::kJsonIetfVal, R"("FULL")"},
      {"/system/config/hostname", "r1", gnmi::TypedValue::kJsonIetfVal, R"("r1")"},
      {kEth1 + "/config/mtu", "large", gnmi::TypedValue::kJsonIetfVal, "large"},
      {"/system/config", "r1", gnmi::TypedValue::kJsonIetfVal, "r1"},
      // A text its type refuses is still a text, so that validation names the type's reason.
      {kEth1 + "/config/type", "noSuchType", gnmi::TypedValue::kStringVal, "noSuchType"},
  };
  for (const auto& c : cases) {
    auto request = requestOf(updateOf(c.path, c.typed));
    ASSERT_TRUE(request.ok()) << request.error().message();
    TakeTextsAsStrings(*request);
    const gnmi::TypedValue& value = request->update(0).val();
    EXPECT_EQ(value.value_case(), c.kind) << c.path << "=" << c.typed;
    // The expected kind picks the field to read. Protobuf getters return an empty default for a
    // oneof member that is not set, so a value of the wrong kind fails here as well instead of
    // crashing.
    EXPECT_EQ(c.kind == gnmi::TypedValue::kStringVal ? value.string_val() : value.json_ietf_val(), c.sent)
        << c.path << "=" << c.typed;
  }
  // With "json" encoding the quoted text has to land in json_val, not in the IETF field used by
  // the rows above.
  auto json = requestOf({.Encoding = "json", .Changes = {{SetOperation::Update, kEth1 + "/config/description", "x"}}});
  ASSERT_TRUE(json.ok());
  TakeTextsAsStrings(*json);
  EXPECT_EQ(json->update(0).val().json_val(), R"("x")");
  // An identity name the type refuses yields exactly one violation, with no second one for the
  // missing quotes.
  EXPECT_EQ(violationsOf(updateOf(kEth1 + "/config/type", "noSuchType")).size(), 1u);
}

}  // namespace
}  // namespace nucleus
