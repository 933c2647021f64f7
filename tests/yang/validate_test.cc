/*
 * Builds small trees of the fixture's generated records and checks what yang::Validate reports for
 * them against the fixture's schema. The helpers create containers on first use; each test then
 * fills in leaves, validates from the schema root and compares the messages. One tree has to pass,
 * one breaks many rules at once and one breaks a single rule. The record's own Validate is run
 * beside the free function, so both ways in are held to the same outcome.
 */
#include "platform/yang/validate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/yang/fixture.h"

namespace {

using fixture::Device;
using Interface = fixture::TestIf_Interfaces_Interface;
using Subinterface = fixture::TestIf_Interfaces_Interface_Subinterfaces_Subinterface;

// Adds a member under key but leaves its Name leaf unset, so a test can make the leaf equal the
// key, differ from it or stay missing.
Interface& addInterface(Device& root, const std::string& key) {
  if (!root.Interfaces) root.Interfaces = std::make_unique<fixture::TestIf_Interfaces>();
  return *root.Interfaces->Interface.Emplace(key).first;
}

// Writes index to the key leaf and to config/index. Both are checked, so a bad number such as 5000
// is reported twice.
void addSubinterface(Interface& interface, uint32_t index) {
  if (!interface.Subinterfaces) interface.Subinterfaces = std::make_unique<fixture::TestIf_Interfaces_Interface_Subinterfaces>();
  Subinterface* member = interface.Subinterfaces->Subinterface.Emplace(index).first;
  member->Index = index;
  member->Config = std::make_unique<fixture::TestIf_Interfaces_Interface_Subinterfaces_Subinterface_Config>();
  member->Config->Index = index;
}

// Keeps the order of the list and any duplicates, so comparing the result pins the sequence of the
// reports as well as their text.
std::vector<std::string> messages(const yang::ErrorList& list) {
  std::vector<std::string> out;
  for (const base::Error& error : list.errors()) out.push_back(error.message());
  return out;
}

TEST(Validate, AcceptsAValidTree) {
  Device root;
  Interface& eth0 = addInterface(root, "eth0");
  eth0.Name = "eth0";
  eth0.Config = std::make_unique<fixture::TestIf_Interfaces_Interface_Config>();
  eth0.Config->Name = "eth0";
  eth0.Config->Mtu = 9216;
  // The lowest offset accepted: the next test sees -11 rejected.
  eth0.Config->Offset = -10;
  eth0.Config->Description = "été été été";  // 11 characters in 14 bytes: lengths count characters
  eth0.Config->Label = "1234";
  eth0.Config->Type = fixture::TestIf_InterfaceType_softwareLoopback;
  eth0.State = std::make_unique<fixture::TestIf_Interfaces_Interface_State>();
  eth0.State->OperStatus = fixture::TestIf_OperStatus_DOWN;
  addSubinterface(eth0, 0);
  addSubinterface(eth0, 4094);

  yang::ErrorList errors = yang::Validate(fixture::Tree().Root(), root, {});
  EXPECT_TRUE(errors.empty()) << errors.AsError().message();
  EXPECT_FALSE(errors.AsError());
  EXPECT_FALSE(root.Validate({}));
}

TEST(Validate, CollectsEveryViolation) {
  Device root;
  Interface& eth0 = addInterface(root, "eth0");
  eth0.Name = "eth9";
  eth0.Config = std::make_unique<fixture::TestIf_Interfaces_Interface_Config>();
  eth0.Config->Description = "far too long";  // 12: the longest allowed
  eth0.Config->Label = "abc1";
  eth0.Config->Mtu = 67;
  eth0.Config->Offset = -11;
  eth0.Config->Type = fixture::E_TestIf_InterfaceType(3);
  eth0.State = std::make_unique<fixture::TestIf_Interfaces_Interface_State>();
  eth0.State->OperStatus = fixture::E_TestIf_OperStatus(1);
  addSubinterface(eth0, 1);
  addSubinterface(eth0, 2);
  // This one call yields three of the expected messages: a third member exceeds 0..2, and 5000 is
  // out of range in both config/index and index.
  addSubinterface(eth0, 5000);
  Interface& eth1 = addInterface(root, "eth1");
  eth1.Name = "eth1";
  eth1.Config = std::make_unique<fixture::TestIf_Interfaces_Interface_Config>();
  eth1.Config->Description = "far too long!";
  eth1.Config->Label = "Upper";
  // Name stays unset, which gives the last expected message.
  addInterface(root, "eth2");

  const std::string config = "/interfaces/interface/config/";
  const std::string subinterface = "/interfaces/interface/subinterfaces/subinterface";
  // Reports run entry by entry: eth0, eth1, eth2. An entry's key mismatch and a list's count come
  // before what lies inside, and config/index comes before index although the helper sets index
  // first.
  const std::vector<std::string> expected = {
      "/interfaces/interface: the member under \"eth0\" has the key \"eth9\"",
      config + "label: \"abc1\" matches no member of the union label-type",
      config + "mtu: 67 is outside the range of type uint16",
      config + "offset: -11 is outside the range of type int8",
      config + "type: 3 is not a value of E_TestIf_InterfaceType",
      "/interfaces/interface/state/oper-status: 1 is not a value of E_TestIf_OperStatus",
      subinterface + ": 3 entries, outside 0..2",
      subinterface + "/config/index: 5000 is outside the range of type uint32",
      subinterface + "/index: 5000 is outside the range of type uint32",  // through its leafref
      config + "description: \"far too long!\" has length 13, outside the lengths of type string",
      config + "label: \"Upper\" matches no member of the union label-type",
      "/interfaces/interface: the member under \"eth2\" has no key value",
  };
  yang::ErrorList errors = yang::Validate(fixture::Tree().Root(), root, {});
  EXPECT_EQ(messages(errors), expected);

  // As one error, and through the record's own Validate.
  std::string joined;
  for (const std::string& message : expected) joined += (joined.empty() ? "" : ", ") + message;
  EXPECT_EQ(errors.AsError().message(), joined);
  EXPECT_EQ(root.Validate({}).message(), joined);
  // A record below the root is checked against its own node.
  EXPECT_EQ(eth1.Validate({}).message(),
            config + "description: \"far too long!\" has length 13, outside the lengths of type string, " + config +
                "label: \"Upper\" matches no member of the union label-type");
}

TEST(Validate, PatternsAndSingleErrors) {
  Device root;
  Interface& eth0 = addInterface(root, "eth0");
  eth0.Name = "eth0";
  eth0.Config = std::make_unique<fixture::TestIf_Interfaces_Interface_Config>();
  // Five characters fit the length limit, so the capital U is the sole violation.
  eth0.Config->Description = "Upper";
  yang::ErrorList errors = yang::Validate(fixture::Tree().Root(), root, {});
  // ASSERT rather than EXPECT, because the lines below index the first error.
  ASSERT_EQ(errors.errors().size(), 1u);
  EXPECT_EQ(errors.errors()[0].message(),
            "/interfaces/interface/config/description: \"Upper\" does not match the pattern \"^[a-zé ]*$\"");
  // A single violation is passed on as itself.
  EXPECT_EQ(errors.AsError(), errors.errors()[0]);
  // ErrorList also converts implicitly to base::Error, with the same result as AsError().
  base::Error asError = errors;
  EXPECT_EQ(asError, errors.errors()[0]);

  // A type without a schema node gives an error instead of passing unchecked.
  fixture::Stray stray;
  EXPECT_EQ(stray.Validate({}).message(), "could not find schema for type Stray");
}

}  // namespace
