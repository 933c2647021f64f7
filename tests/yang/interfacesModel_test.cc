// The library on the interfaces model the probe decodes into.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "generated/arista/yang.h"
#include "platform/yang/setNode.h"
#include "tests/support/pathOf.h"

namespace {

// set passes both options on each call. The first lets a path reach below containers and list
// members that do not exist yet, which the tests rely on because they start from an empty device.
constexpr yang::SetNodeOption kOptions[] = {yang::SetNodeOption::CreateMissingNodes,
                                            yang::SetNodeOption::TolerateJsonDeviations};

// Holds a schema and the device record under its root, fetched anew before each test. The tests
// count interfaces from zero, so the root has to arrive without members.
class InterfacesModel : public testing::Test {
 protected:
  // Validate checks against the start-up tree.
  static void SetUpTestSuite() { arista::Init(); }

  void SetUp() override {
    auto schema = arista::Schema();
    ASSERT_TRUE(schema.ok()) << schema.error().message();
    model_ = *schema;
    // The cast shares ownership with model_->Root instead of copying, so what set writes through
    // device_ is visible in the model too. A root of another type gives null, which the next
    // assertion catches.
    device_ = std::dynamic_pointer_cast<arista::Device>(model_->Root);
    ASSERT_NE(device_, nullptr);
  }

  // The returned error converts to true on failure, so callers use ASSERT_FALSE to demand success.
  base::Error set(const gnmi::Path& path, const gnmi::TypedValue& value) {
    return yang::SetNode(*model_->SchemaTree->Find("Device"), *device_, path, &value, kOptions);
  }

  // Builds a path to one interface and then appends plain elements: "Ethernet1" with {"config",
  // "type"} gives /interfaces/interface[name=Ethernet1]/config/type. An empty list addresses the
  // interface itself.
  static gnmi::Path interfacePath(const std::string& name, std::initializer_list<const char*> below) {
    std::vector<testsupport::Elem> elems = {{"interfaces"}, {"interface", {{"name", name}}}};
    for (const char* elem : below) elems.push_back({elem});
    return testsupport::PathOf(elems);
  }
  static gnmi::TypedValue text(const std::string& s) {
    gnmi::TypedValue value;
    value.set_string_val(s);
    return value;
  }
  static gnmi::TypedValue json(const std::string& s) {
    gnmi::TypedValue value;
    value.set_json_ietf_val(s);
    return value;
  }
  // Follows device_->Interfaces, which must not be null, so call it after a set that has created
  // the container.
  const auto& interfaces() const { return device_->Interfaces->Interface; }

  std::shared_ptr<yang::ModelSchema> model_;
  std::shared_ptr<arista::Device> device_;
};

TEST_F(InterfacesModel, StoresTheProbesAnswer) {
  ASSERT_FALSE(set(interfacePath("Ethernet1", {"name"}), text("Ethernet1")));
  ASSERT_NE(device_->Interfaces, nullptr);
  ASSERT_EQ(interfaces().size(), 1u);
  const auto& member = *interfaces().Find("Ethernet1");
  EXPECT_EQ(member.Name, "Ethernet1");
  // Creating the member must not create its child containers as a side effect.
  EXPECT_EQ(member.Config, nullptr);
  EXPECT_EQ(member.HoldTime, nullptr);
  EXPECT_EQ(member.State, nullptr);
  EXPECT_EQ(member.Subinterfaces, nullptr);

  ASSERT_FALSE(set(interfacePath("Management1", {"name"}), text("Management1")));
  // Setting the same leaf again finds the existing member, so the count stays at 2 instead of
  // failing as a duplicate key.
  ASSERT_FALSE(set(interfacePath("Management1", {"name"}), text("Management1")));
  EXPECT_EQ(interfaces().size(), 2u);
  EXPECT_EQ(interfaces().Find("Management1")->Name, "Management1");
  EXPECT_EQ(device_->Validate({}).message(), "");
}

TEST_F(InterfacesModel, DecodesJsonIetfValues) {
  // One value fills the whole subtree, with a module prefix on name and none on the other members.
  // The counter is written as a string because JSON IETF encodes 64-bit integers that way, and its
  // value is the largest uint64_t, which a detour through double would round.
  ASSERT_FALSE(set(interfacePath("Ethernet1", {}), json(R"({
    "openconfig-interfaces:name": "Ethernet1",
    "config": {"name": "Ethernet1", "mtu": 9214, "enabled": true},
    "state": {"oper-status": "LOWER_LAYER_DOWN", "admin-status": "UP", "counters": {"in-octets": "18446744073709551615"}},
    "subinterfaces": {"subinterface": [{"index": 0, "config": {"index": 0}}]}
  })")));
  const auto& member = *interfaces().Find("Ethernet1");
  EXPECT_EQ(member.Config->Mtu, 9214);
  EXPECT_EQ(member.State->OperStatus,
            arista::OpenconfigInterfaces_Interfaces_Interface_State_OperStatus_LOWER_LAYER_DOWN);
  EXPECT_EQ(member.State->AdminStatus, arista::OpenconfigInterfaces_Interfaces_Interface_State_AdminStatus_UP);
  EXPECT_EQ(member.State->Counters->InOctets, UINT64_MAX);
  EXPECT_EQ(member.Subinterfaces->Subinterface.Find(0)->Index, 0u);

  // For a single leaf the JSON text is itself a quoted string, so the inner quotes belong to the
  // value.
  ASSERT_FALSE(set(interfacePath("Ethernet2", {"name"}), json(R"("Ethernet2")")));
  EXPECT_EQ(interfaces().Find("Ethernet2")->Name, "Ethernet2");
}

TEST_F(InterfacesModel, NamedInterfaceTypesHaveNoValue) {
  EXPECT_EQ(set(interfacePath("Ethernet1", {"config", "type"}), text("iana-if-type:ethernetCsmacd")).message(),
            "/interfaces/interface/config/type: \"iana-if-type:ethernetCsmacd\" is not a value of "
            "E_IETFInterfaces_InterfaceType");
  // The same refusal has to surface when the type sits inside a larger JSON value, and the message
  // must name the leaf rather than the path that was set.
  EXPECT_EQ(set(interfacePath("Ethernet1", {}), json(R"({"state": {"type": "iana-if-type:ethernetCsmacd"}})")).message(),
            "/interfaces/interface/state/type: \"iana-if-type:ethernetCsmacd\" is not a value of "
            "E_IETFInterfaces_InterfaceType");
  EXPECT_EQ(String(arista::E_IETFInterfaces_InterfaceType(1)),
            "out-of-range E_IETFInterfaces_InterfaceType enum value: 1");
}

TEST_F(InterfacesModel, PathsOutsideTheModelAreNotFound) {
  // The first path fails below an existing kind of node, since counters belongs under state, and
  // the second fails at the first element.
  for (const gnmi::Path& path : {interfacePath("Ethernet1", {"counters"}), testsupport::PathOf({{"components"}})}) {
    base::Error error = set(path, text("x"));
    EXPECT_EQ(error.code(), base::Code::kNotFound) << path.ShortDebugString();
    // Compares just the fixed start of the message, because the printed path element follows it.
    EXPECT_EQ(error.message().rfind("unable to find any nodes for the given path elem:{name:", 0), 0u)
        << error.message();
  }
}

}  // namespace
