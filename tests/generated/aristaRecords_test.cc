// The interfaces model's records, enumerations and package operations.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "generated/arista/yang.h"
#include "platform/yang/field.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Checks the generated interfaces model from its records and list keys to its enumeration tables,
// schema and JSON decoding. arista::Init() runs once before the suite's first test, and the tests
// then read the package's shared schema tree and enumeration tables while changing only records of
// their own. Several checks compare addresses, to tell shared tables from freshly built objects.
// The death test stays outside the fixture because it feeds start-up its own documents and expects
// the process to end.
class AristaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { arista::Init(); }
};

TEST_F(AristaTest, NewInterfaceAddsOneMemberPerName) {
  arista::OpenconfigInterfaces_Interfaces interfaces;
  auto first = interfaces.NewInterface("eth0");
  ASSERT_TRUE(first.ok()) << first.error().message();
  ASSERT_NE(*first, nullptr);
  // The new member already carries its key, while its containers stay null until someone creates
  // them.
  EXPECT_EQ((*first)->Name, "eth0");
  EXPECT_EQ((*first)->Config, nullptr);
  EXPECT_EQ((*first)->State, nullptr);
  // The result refers to the member inside the list, not to a copy, so the change to Config below
  // is a change to the list.
  EXPECT_EQ(interfaces.Interface.Find("eth0"), *first);

  (*first)->Config = std::make_unique<arista::OpenconfigInterfaces_Interfaces_Interface_Config>();
  auto again = interfaces.NewInterface("eth0");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message(), "duplicate key eth0 for list Interface");
  // Config was set before the second call, so a refused duplicate that replaced or reset the
  // member would be caught by the checks that follow.
  ASSERT_EQ(interfaces.Interface.size(), 1u);
  EXPECT_EQ(interfaces.Interface.Find("eth0"), *first);
  EXPECT_NE(interfaces.Interface.Find("eth0")->Config, nullptr);

  ASSERT_TRUE(interfaces.NewInterface("eth1").ok());
  EXPECT_EQ(interfaces.Interface.size(), 2u);
}

TEST_F(AristaTest, NewSubinterfaceKeysByIndex) {
  arista::OpenconfigInterfaces_Interfaces_Interface_Subinterfaces subinterfaces;
  // Index 0 is an ordinary key and must not be taken for an unset one.
  for (uint32_t index : {0u, 7u}) {
    auto member = subinterfaces.NewSubinterface(index);
    ASSERT_TRUE(member.ok()) << member.error().message();
    EXPECT_EQ((*member)->Index, index);
    EXPECT_EQ((*member)->Config, nullptr);
    EXPECT_EQ((*member)->State, nullptr);
  }
  auto duplicate = subinterfaces.NewSubinterface(7);
  ASSERT_FALSE(duplicate.ok());
  EXPECT_EQ(duplicate.error().message(), "duplicate key 7 for list Subinterface");
  EXPECT_EQ(subinterfaces.Subinterface.size(), 2u);
}

TEST_F(AristaTest, ListKeyMapNeedsTheKey) {
  arista::OpenconfigInterfaces_Interfaces_Interface interface;
  auto unset = interface.ListKeyMap();
  ASSERT_FALSE(unset.ok());
  // The error uses the field's name, "Name", while the map is keyed by the schema's name, "name".
  EXPECT_EQ(unset.error().message(), "nil value for key Name");
  interface.Name = "eth0";
  auto keys = interface.ListKeyMap();
  ASSERT_TRUE(keys.ok());
  ASSERT_EQ(keys->size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(keys->at("name")), "eth0");
  // The map holds a copy, not a view of the field.
  interface.Name = "eth1";
  EXPECT_EQ(std::any_cast<std::string>(keys->at("name")), "eth0");

  arista::OpenconfigInterfaces_Interfaces_Interface_Subinterfaces_Subinterface subinterface;
  auto unsetIndex = subinterface.ListKeyMap();
  ASSERT_FALSE(unsetIndex.ok());
  EXPECT_EQ(unsetIndex.error().message(), "nil value for key Index");
  subinterface.Index = 7;
  auto index = subinterface.ListKeyMap();
  ASSERT_TRUE(index.ok());
  // any_cast needs the exact stored type: asking for int here would throw, so this also fixes the
  // key's type as uint32_t.
  EXPECT_EQ(std::any_cast<uint32_t>(index->at("index")), 7u);
}

TEST_F(AristaTest, EnumerationsRenderThroughTheRegistry) {
  using OperStatus = arista::E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus;
  using AdminStatus = arista::E_OpenconfigInterfaces_Interfaces_Interface_State_AdminStatus;
  struct Case {
    std::string text;
    std::string expected;
  };
  // OperStatus has names for 2 to 8, so 0, 1 and 9 probe both sides of its range. AdminStatus has
  // names for 1 to 3, so 4 is the first value past its end. A value without a name is rendered
  // with its type and number instead of failing.
  const Case cases[] = {
      {String(OperStatus{}), "out-of-range E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus enum value: 0"},
      {String(static_cast<OperStatus>(1)),
       "out-of-range E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus enum value: 1"},
      {String(arista::OpenconfigInterfaces_Interfaces_Interface_State_OperStatus_UP), "UP"},
      {String(arista::OpenconfigInterfaces_Interfaces_Interface_State_OperStatus_LOWER_LAYER_DOWN),
       "LOWER_LAYER_DOWN"},
      {String(static_cast<OperStatus>(9)),
       "out-of-range E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus enum value: 9"},
      {String(arista::OpenconfigInterfaces_Interfaces_Interface_State_AdminStatus_TESTING), "TESTING"},
      {String(static_cast<AdminStatus>(4)),
       "out-of-range E_OpenconfigInterfaces_Interfaces_Interface_State_AdminStatus enum value: 4"},
      {String(static_cast<arista::E_IETFInterfaces_InterfaceType>(1)),
       "out-of-range E_IETFInterfaces_InterfaceType enum value: 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
  // The same name has different numbers in the two types, 2 for OperStatus and 1 for AdminStatus,
  // so a number cannot be carried from one to the other.
  static_assert(arista::OpenconfigInterfaces_Interfaces_Interface_State_OperStatus_UP == 2);
  static_assert(arista::OpenconfigInterfaces_Interfaces_Interface_State_AdminStatus_UP == 1);
  static_assert(yang::GeneratedEnum<OperStatus> && yang::GeneratedEnum<AdminStatus> &&
                yang::GeneratedEnum<arista::E_IETFInterfaces_InterfaceType>);
  const OperStatus& reference = arista::OpenconfigInterfaces_Interfaces_Interface_State_OperStatus_DORMANT;
  EXPECT_EQ(String(reference), "DORMANT");
  // Compares addresses: the lookup has to lead to the package's one registry, not to an equal
  // copy.
  EXPECT_EQ(&EnumMap(reference), &arista::EnumRegistry());
}

TEST_F(AristaTest, RegistryHoldsTheThreeTypes) {
  const yang::EnumRegistry& registry = arista::EnumRegistry();
  ASSERT_EQ(registry.size(), 3u);
  // The type is registered without any rows, which is why its value 1 renders as out of range in
  // the test above.
  EXPECT_TRUE(registry.at("E_IETFInterfaces_InterfaceType").empty());
  const std::map<int64_t, std::string> admin = {{1, "UP"}, {2, "DOWN"}, {3, "TESTING"}};
  const std::map<int64_t, std::string> oper = {{2, "UP"},      {3, "DOWN"},        {4, "TESTING"},
                                               {5, "UNKNOWN"}, {6, "DORMANT"},     {7, "NOT_PRESENT"},
                                               {8, "LOWER_LAYER_DOWN"}};
  // Both pairs deduce to the same type, a C string with a map, which the braced list needs.
  for (const auto& [type, rows] : {std::pair{"E_OpenconfigInterfaces_Interfaces_Interface_State_AdminStatus", admin},
                                   std::pair{"E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus", oper}}) {
    SCOPED_TRACE(type);
    const auto& table = registry.at(type);
    // Equal sizes together with at() on every expected row rule out extra rows as well as missing
    // ones.
    ASSERT_EQ(table.size(), rows.size());
    for (const auto& [value, name] : rows) {
      EXPECT_EQ(table.at(value).Name, name);
      EXPECT_EQ(table.at(value).DefiningModule, "");
    }
  }
}

TEST_F(AristaTest, EnumTypesListsTheSixEnumeratedLeaves) {
  const std::string type = "E_IETFInterfaces_InterfaceType";
  const std::string admin = "E_OpenconfigInterfaces_Interfaces_Interface_State_AdminStatus";
  const std::string oper = "E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus";
  // Six leaves share three types: interfaces and subinterfaces use the same admin and oper
  // enumerations, and the interface type appears under both config and state.
  const std::map<std::string, std::string> expected = {
      {"/interfaces/interface/config/type", type},
      {"/interfaces/interface/state/admin-status", admin},
      {"/interfaces/interface/state/oper-status", oper},
      {"/interfaces/interface/state/type", type},
      {"/interfaces/interface/subinterfaces/subinterface/state/admin-status", admin},
      {"/interfaces/interface/subinterfaces/subinterface/state/oper-status", oper},
  };
  const yang::EnumTypes& types = arista::EnumTypes();
  ASSERT_EQ(types.size(), expected.size());
  for (const auto& [path, name] : expected) {
    SCOPED_TRACE(path);
    const auto& list = types.at(path);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, name);
    EXPECT_EQ(list[0].Registry, &arista::EnumRegistry());
    // 0 has no name in any of the three tables, so the one expected message fits every leaf.
    EXPECT_EQ(list[0].Render(0), "out-of-range " + name + " enum value: 0");
  }
  arista::Device device;
  EXPECT_EQ(&device.EnumTypeMap(), &types);
  // The record is a temporary, but the reference leads to the package's table, so comparing its
  // address is valid.
  EXPECT_EQ(&arista::OpenconfigInterfaces_Interfaces_Interface_State{}.EnumTypeMap(), &types);
}

TEST_F(AristaTest, RecordTypesNameTheirSchemaNodes) {
  const arista::Device device;
  const arista::OpenconfigInterfaces_Interfaces_Interface_Subinterfaces_Subinterface_State_Counters counters;
  // The list's type is written out because &device and &counters have different pointer types and
  // nothing could be deduced from them.
  for (const yang::GeneratedRecord* record : std::initializer_list<const yang::GeneratedRecord*>{&device, &counters}) {
    const yang::SchemaNode* node = arista::SchemaTree()->Find(record->recordType().name());
    ASSERT_NE(node, nullptr) << record->recordType().name();
    // Equal counts, plus a schema child for each field below, tie the record's fields to the
    // node's children with none left over.
    EXPECT_EQ(node->Dir.size(), record->recordType().fields().size());
    for (const yang::FieldInfo& field : record->recordType().fields()) {
      EXPECT_NE(node->Child(field.path), nullptr) << field.path;
      EXPECT_EQ(field.module, "openconfig-interfaces");
    }
  }
  // The temporary record is gone after this statement while mtu is still used, so the type
  // description must not live inside the record.
  const yang::FieldInfo* mtu = arista::OpenconfigInterfaces_Interfaces_Interface_Config{}.recordType().Find("mtu");
  ASSERT_NE(mtu, nullptr);
  EXPECT_EQ(mtu->name, "Mtu");
  EXPECT_EQ(mtu->scalar->Kind(), yang::ScalarKind::kUint16);
}

TEST_F(AristaTest, SchemaBuildsFreshObjectsAtEveryCall) {
  auto first = arista::Schema();
  auto second = arista::Schema();
  ASSERT_TRUE(first.ok()) << first.error().message();
  ASSERT_TRUE(second.ok()) << second.error().message();
  EXPECT_NE((*first)->Root, (*second)->Root);
  EXPECT_NE((*first)->SchemaTree, (*second)->SchemaTree);
  // The caller's tree is also separate from the one the package itself uses, so changing it leaves
  // the package's lookups alone.
  EXPECT_NE((*first)->SchemaTree.get(), arista::SchemaTree());
  EXPECT_EQ((*first)->Unmarshal, &arista::Unmarshal);
  auto* root = dynamic_cast<arista::Device*>((*first)->Root.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Interfaces, nullptr);
  root->Interfaces = std::make_unique<arista::OpenconfigInterfaces_Interfaces>();
  // Filling the first root must leave the second one empty; unequal pointers alone would not show
  // that for what lies beneath them.
  EXPECT_EQ(dynamic_cast<arista::Device&>(*(*second)->Root).Interfaces, nullptr);
  EXPECT_NE((*first)->SchemaTree->Find("Device"), nullptr);
}

// A record type the interfaces model does not know.
struct Stranger final : yang::ValidatedRecord {
  std::optional<std::string> Name;
  const yang::RecordType& recordType() const override {
    // Built on the first call and kept for the life of the program, so references to it stay valid
    // after the record is gone.
    static const yang::RecordType kType =
        yang::MakeRecordType<Stranger>("Stranger", {yang::Field("Name", "name", "nowhere", &Stranger::Name)});
    return kType;
  }
  // A default-constructed error means success.
  base::Error Validate(std::span<const yang::ValidateOption>) const override { return {}; }
  const yang::EnumTypes& EnumTypeMap() const override { return arista::EnumTypes(); }
};

TEST_F(AristaTest, UnmarshalLooksUpTheTypeBeforeTheData) {
  Stranger stranger;
  // Both the type and the text are bad, so the message shows which check came first.
  base::Error error = arista::Unmarshal("not json at all {", stranger, {});
  EXPECT_EQ(error.message(), "could not find schema for type Stranger");
}

TEST_F(AristaTest, UnmarshalOfMalformedJsonChangesNothing) {
  arista::OpenconfigInterfaces_Interfaces_Interface_Config config;
  config.Mtu = 1500;
  // The mtu of 9000 is complete before the text breaks off. That config keeps 1500 shows that no
  // value is stored before the whole document has parsed.
  base::Error error = arista::Unmarshal(R"({"mtu": 9000, )", config, {});
  EXPECT_TRUE(error);
  EXPECT_EQ(config.Mtu, 1500);
  EXPECT_FALSE(config.Name.has_value());
}

TEST_F(AristaTest, UnmarshalFillsTheRecord) {
  arista::Device device;
  // Only the top-level member carries its module name; the members below it are found by their
  // plain names.
  base::Error error = arista::Unmarshal(
      R"({"openconfig-interfaces:interfaces": {"interface": [{"name": "eth0", "config": {"name": "eth0", "mtu": 9000}}]}})",
      device, {});
  ASSERT_FALSE(error) << error.message();
  ASSERT_NE(device.Interfaces, nullptr);
  const auto& eth0 = device.Interfaces->Interface.Find("eth0");
  EXPECT_EQ(eth0->Name, "eth0");
  ASSERT_NE(eth0->Config, nullptr);
  EXPECT_EQ(eth0->Config->Mtu, 9000);
}

TEST_F(AristaTest, ValidateChecksAgainstTheStartUpTree) {
  arista::Device device;
  // Validate returns an error object that is true on failure, so EXPECT_FALSE means valid. A
  // device with nothing set passes.
  EXPECT_FALSE(device.Validate({}));
  arista::OpenconfigInterfaces_Interfaces_Interface_State state;
  // OperStatus has no name for 1, its first being UP with 2, so the cast makes a value that
  // validation has to reject.
  state.OperStatus = static_cast<arista::E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus>(1);
  EXPECT_TRUE(state.Validate({}));
  state.OperStatus = arista::OpenconfigInterfaces_Interfaces_Interface_State_OperStatus_UP;
  EXPECT_FALSE(state.Validate({})) << state.Validate({}).message();
}

// gtest runs suites whose names end in DeathTest before the others. Each initFrom call runs in a
// child process, so its exit leaves this one running.
TEST(AristaStartUpDeathTest, CorruptDocumentEndsTheProcessWithStatusTwo) {
  // This style runs the test binary afresh for the child instead of only forking, which avoids
  // inheriting locks held by other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string corrupt(arista::ySchema());
  // XOR with a nonzero mask is sure to change the byte, and the length stays the same, so the
  // damage lies in the content alone.
  corrupt[corrupt.size() / 2] ^= 0x5a;
  EXPECT_EXIT(arista::initFrom(corrupt), ::testing::ExitedWithCode(2), "^schema error: could not unzip the schema; ");
  // Well-formed JSON that was never compressed fails at the same step with the same message.
  EXPECT_EXIT(arista::initFrom("{}"), ::testing::ExitedWithCode(2), "^schema error: could not unzip the schema; ");
}

}  // namespace
