/*
 * Checks the content of the built-in example device through the gNMI client. Each test starts a
 * target with default options from the shared fixture, sends Get or Capabilities requests, and
 * compares the answers with literal tables. The tables therefore have to change together with the
 * example device's data.
 */
#include <gtest/gtest.h>

#include "tests/gnmi-target/fixture.h"

namespace gnmitarget::testing {
namespace {

// A typed leaf value as text: strings as they are, numbers in decimal.
std::string ValueText(const gnmi::TypedValue& value) {
  switch (value.value_case()) {
    case gnmi::TypedValue::kUintVal: return std::to_string(value.uint_val());
    case gnmi::TypedValue::kIntVal: return std::to_string(value.int_val());
    case gnmi::TypedValue::kBoolVal: return value.bool_val() ? "true" : "false";
    // Other kinds of value, JSON among them, read as an empty string here, because protobuf gives
    // the default for a oneof member that is not set. Such an answer then fails the comparison
    // with the expected text.
    default: return value.string_val();
  }
}

class ExampleDeviceTest : public TargetTest {};

// The example device serves more than interfaces: a leaf of each part, and
// the entries of its lists.
TEST_F(ExampleDeviceTest, ServesSystemRoutingPlatformAndAcl) {
  Start();
  // The protocol's identifier is a wildcard and its name picks the entry, so the cases need not
  // spell out the identity value.
  const std::string bgp = "/network-instances/network-instance[name=DEFAULT]/protocols/protocol[identifier=*][name=BGP]/bgp";
  const std::string entries = "/acl/acl-sets/acl-set[name=MGMT-IN][type=*]/acl-entries/acl-entry";
  // A path with a wildcard key expects one value for each matching entry, in the order the device
  // answers. Identity values carry their module name, as in "openconfig-acl:ACCEPT".
  const struct {
    std::string path;
    std::vector<std::string> values;
  } cases[] = {
      {"/system/config/hostname", {"leaf1"}},
      {"/system/state/hostname", {"leaf1"}},
      {"/system/config/domain-name", {"lab.example.net"}},
      {"/system/dns/servers/server[address=*]/config/address", {"192.0.2.53", "198.51.100.53"}},
      {"/system/ntp/servers/server[address=*]/config/association-type", {"SERVER", "POOL"}},
      {"/network-instances/network-instance[name=DEFAULT]/config/type",
       {"openconfig-network-instance-types:DEFAULT_INSTANCE"}},
      {bgp + "/global/config/as", {"65001"}},
      {bgp + "/global/config/router-id", {"10.0.0.1"}},
      {bgp + "/neighbors/neighbor[neighbor-address=*]/config/description", {"spine1", "spine2"}},
      {bgp + "/neighbors/neighbor[neighbor-address=10.0.2.0]/state/session-state", {"ESTABLISHED"}},
      {"/components/component[name=*]/state/type",
       {"openconfig-platform-types:CHASSIS", "openconfig-platform-types:LINECARD",
        "openconfig-platform-types:LINECARD"}},
      {"/components/component[name=Linecard2]/state/parent", {"Chassis"}},
      {"/components/component[name=Chassis]/subcomponents/subcomponent[name=*]/name", {"Linecard1", "Linecard2"}},
      {entries + "[sequence-id=*]/actions/config/forwarding-action", {"openconfig-acl:ACCEPT", "openconfig-acl:DROP"}},
      {entries + "[sequence-id=10]/transport/config/destination-port", {"22"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto response = client->Get(ctx, GetOf(c.path));
    ASSERT_TRUE(response.ok()) << response.error().message();
    std::vector<std::string> values;
    // Values are collected from the first notification, one for each update in it.
    for (const gnmi::Update& update : response->notification(0).update()) values.push_back(ValueText(update.val()));
    // Comparing vectors checks order and duplicates too: the component types must be one CHASSIS
    // followed by LINECARD twice, which a set would reduce to two values.
    EXPECT_EQ(values, c.values);
  }
}

// An origin naming a top-level module keeps the answer to that module's part.
TEST_F(ExampleDeviceTest, ModuleOriginsSelectTheirPart) {
  Start();
  // The second case asks for an interface the device does have, but under the system module's
  // origin, so it must not be found. The last one pairs a valid path with an origin that names no
  // module.
  const struct {
    std::string origin, path;
    base::Code code;
  } cases[] = {
      {"openconfig-system", "/system/config/hostname", base::Code::kOk},
      {"openconfig-system", "/interfaces/interface[name=Ethernet1]/name", base::Code::kNotFound},
      {"openconfig-acl", "/acl/acl-sets/acl-set[name=MGMT-IN][type=openconfig-acl:ACL_IPV4]/name", base::Code::kOk},
      {"openconfig-bogus", "/system/config/hostname", base::Code::kNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin + " " + c.path);
    gnmi::GetRequest request = GetOf(c.path);
    request.mutable_path(0)->set_origin(c.origin);
    auto response = client->Get(ctx, request);
    // The code is compared for successes as well: error() on a good result reports kOk, so one
    // table column serves both outcomes.
    EXPECT_EQ(response.error().code(), c.code) << response.error().message();
    if (response.ok()) {
      EXPECT_EQ(response->notification(0).update_size(), 1);
    }
  }
}

TEST_F(ExampleDeviceTest, CapabilitiesNameTheModelsOfEveryPart) {
  Start();
  auto response = client->Capabilities(ctx, {});
  ASSERT_TRUE(response.ok()) << response.error().message();
  std::map<std::string, std::string> versions;
  for (const gnmi::ModelData& model : response->supported_models()) versions[model.name()] = model.version();
  // Looking up a module the server did not list inserts an empty version, so a missing model and
  // one without a version fail the same check.
  for (const char* module : {"openconfig-interfaces", "openconfig-system", "openconfig-network-instance",
                             "openconfig-platform", "openconfig-acl"})
    EXPECT_NE(versions[module], "") << module;
}

}  // namespace
}  // namespace gnmitarget::testing
