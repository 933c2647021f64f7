#include "nucleus/setValidation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated/arista/yang.h"
#include "gnmiclient/client.h"

namespace nucleus {
namespace {

using gnmi::SetOperation;

const bool kModelLoaded = [] {
  arista::Init();
  return arista::SchemaTree() != nullptr;
}();

std::vector<std::string> violationsOf(const gnmi::SetOptions& options) {
  EXPECT_TRUE(kModelLoaded);
  auto request = gnmi::NewSetRequest(options);
  EXPECT_TRUE(request.ok()) << request.error().message();
  std::vector<std::string> texts;
  if (!request.ok()) return texts;
  for (const SetViolation& violation : ValidateSetRequest(*request)) {
    texts.push_back(violation.Path + ": " + violation.Reason);
  }
  return texts;
}

gnmi::SetOptions updateOf(const std::string& path, const std::string& value) {
  return {.Changes = {{SetOperation::Update, path, value}}};
}

const std::string kEth1 = "/interfaces/interface[name=Ethernet1]";

TEST(ValidateSetRequest, EachKindOfViolationIsNamedWithItsPath) {
  const struct {
    std::string name;
    gnmi::SetOptions options;
    std::vector<std::string> violations;
  } cases[] = {
      {"mtu out of range", updateOf(kEth1 + "/config/mtu", "70000"),
       {kEth1 + "/config/mtu: 70000 is out of range for type uint16"}},
      {"unknown enumeration name", updateOf(kEth1 + "/state/admin-status", R"("SIDEWAYS")"),
       {kEth1 + "/state/admin-status: \"SIDEWAYS\" is not a value of "
                "E_OpenconfigInterfaces_Interfaces_Interface_State_AdminStatus"}},
      {"unknown identity name", updateOf(kEth1 + "/config/type", R"("iana-if-type:ethernetCsmacd")"),
       {kEth1 + "/config/type: \"iana-if-type:ethernetCsmacd\" is not a value "
                "of E_IETFInterfaces_InterfaceType"}},
      {"key leaf disagreeing with the path's key", updateOf(kEth1, R"({"name": "Ethernet2"})"),
       {kEth1 + ": the member under \"Ethernet1\" has the key \"Ethernet2\""}},
      {"config leaf disagreeing with the key", updateOf(kEth1 + "/config", R"({"name": "Ethernet2", "mtu": 1500})"),
       {kEth1 + "/config: /interfaces/interface/config/name: \"Ethernet2\" disagrees with the key \"Ethernet1\""}},
      {"subinterface index disagreeing with the key",
       updateOf(kEth1 + "/subinterfaces/subinterface[index=1]/config", R"({"index": 2})"),
       {kEth1 + "/subinterfaces/subinterface[index=1]/config: "
                "/interfaces/interface/subinterfaces/subinterface/config/index: 2 disagrees with the key 1"}},
      {"wrong-typed value", updateOf(kEth1 + "/config/mtu", R"("1500")"),
       {kEth1 + "/config/mtu: expected an integer in JSON, got a string"}},
      {"malformed JSON", updateOf(kEth1 + "/config", R"({"mtu": 1500,)"),
       {kEth1 + "/config: The JSON document has an improper structure: missing or "
                "superfluous commas, braces, missing keys, etc."}},
      {"path outside the model", updateOf("/system/config/hostname", R"("r1")"),
       {"/system/config/hostname: no node of the interfaces model has this path"}},
      {"key that is not a number", updateOf(kEth1 + "/subinterfaces/subinterface[index=x]/config/index", "1"),
       {kEth1 + "/subinterfaces/subinterface[index=x]/config/index: "
                "/interfaces/interface/subinterfaces/subinterface: key \"index\": \"x\" is not a decimal uint32"}},
      {"origin of another model", {.Origin = "cli", .Changes = {{SetOperation::Update, kEth1 + "/config/mtu", "1500"}}},
       {kEth1 + "/config/mtu: origin \"cli\" is outside the interfaces model"}},
      {"delete outside the model",
       {.Changes = {{SetOperation::Delete, "/interfaces/foo"}, {SetOperation::Delete, "/interfaces/interface[nome=x]"}}},
       {"/interfaces/foo: no node of the interfaces model has this path",
        "/interfaces/interface[nome=x]: \"nome\" is not a key of this node"}},
  };
  for (const auto& c : cases) EXPECT_EQ(violationsOf(c.options), c.violations) << c.name;
}

TEST(ValidateSetRequest, ValidChangesPass) {
  const gnmi::SetOptions cases[] = {
      updateOf(kEth1 + "/config/mtu", "9000"),
      updateOf(kEth1 + "/config", R"({"name": "Ethernet1", "mtu": 1500, "description": "uplink", "enabled": true})"),
      updateOf("/", R"({"openconfig-interfaces:interfaces": {"interface": [{"name": "e1", "config": {"name": "e1"}}]}})"),
      {.Prefix = kEth1, .Origin = "openconfig",
       .Changes = {{SetOperation::Replace, "config/description", R"("core")"}, {SetOperation::Delete, "config/mtu"}}},
      {.Encoding = "json", .Changes = {{SetOperation::Update, kEth1 + "/config/enabled", "false"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(violationsOf(c), std::vector<std::string>{}) << c.Changes[0].Path;
}

TEST(ValidateSetRequest, EveryViolationIsCollectedNotOnlyTheFirst) {
  const gnmi::SetOptions options{
      .Prefix = "/interfaces",
      .Changes = {
          {SetOperation::Delete, "nothing"},
          {SetOperation::Update, "interface[name=e1]/config/mtu", "65536"},
          {SetOperation::Replace, "",
           R"({"interface": [{"name": "e1", "config": {"name": "e2", "mtu": 99000, "description": 5, "bogus": 1}},
                             {"name": "e3", "config": {"enabled": "no"}},
                             {"config": {}}]})"},
      }};
  EXPECT_EQ(violationsOf(options),
            (std::vector<std::string>{
                "/interfaces/nothing: no node of the interfaces model has this path",
                "/interfaces/interface[name=e1]/config/name: \"e2\" disagrees with the key \"e1\"",
                "/interfaces/interface[name=e1]/config/mtu: 99000 is out of range for type uint16",
                "/interfaces/interface[name=e1]/config/description: expected a string in JSON, got a number",
                "/interfaces/interface[name=e1]/config/bogus: no node of the interfaces model has this path",
                "/interfaces/interface[name=e3]/config/enabled: expected a boolean in JSON, got a string",
                "/interfaces/interface/config: /interfaces/interface: the path gives no value for the key \"name\"",
                "/interfaces/interface[name=e1]/config/mtu: 65536 is out of range for type uint16",
            }));
}

}  // namespace
}  // namespace nucleus
