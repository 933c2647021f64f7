// The interfaces model's schema document, loaded, against the model's node
// and field tables.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "generated/arista/yang.h"
#include "tests/generated/schemaText.h"

namespace {

using generated_test::DataPath;
using generated_test::ExtKeywords;
using generated_test::ForEachNode;
using generated_test::RangeText;
using ::testing::ElementsAreArray;

// Pins down a loaded schema by walking it and comparing its nodes with hand-written tables of
// directories and leaves. The suite loads the schema once, and the tests then only read the same
// tree. Two tests index the nodes by data path and look each table row up there; the other two
// visit the nodes directly to check totals and the module prefix. The totals back up the lookups,
// because a node with no table row would otherwise go unnoticed.
constexpr std::string_view kOnChange = "oc-ext:telemetry-on-change";
constexpr std::string_view kOperational = "oc-ext:operational";
constexpr std::string_view kU32 = "0..4294967295";
constexpr std::string_view kU64 = "0..18446744073709551615";

// One expected directory node. The config value is what the node itself states, not what it
// inherits: state/counters is kUnset although its parent state is kFalse. The exts are compared in
// order and with repeats, so {kOperational, kOperational} demands that keyword twice.
struct DirectoryRow {
  std::string_view path;
  std::string_view record;
  yang::TriState config;
  std::string_view key;  // lists only
  std::vector<std::string_view> exts;
};

const std::vector<DirectoryRow> kDirectories = {
    {"/", "Device", yang::TriState::kUnset, "", {}},
    {"/interfaces", "OpenconfigInterfaces_Interfaces", yang::TriState::kUnset, "", {}},
    {"/interfaces/interface", "OpenconfigInterfaces_Interfaces_Interface", yang::TriState::kUnset, "name", {}},
    {"/interfaces/interface/config", "OpenconfigInterfaces_Interfaces_Interface_Config", yang::TriState::kUnset, "",
     {kOnChange}},
    {"/interfaces/interface/hold-time", "OpenconfigInterfaces_Interfaces_Interface_HoldTime", yang::TriState::kUnset,
     "", {}},
    {"/interfaces/interface/hold-time/config", "OpenconfigInterfaces_Interfaces_Interface_HoldTime_Config",
     yang::TriState::kUnset, "", {kOnChange}},
    {"/interfaces/interface/hold-time/state", "OpenconfigInterfaces_Interfaces_Interface_HoldTime_State",
     yang::TriState::kFalse, "", {}},
    {"/interfaces/interface/state", "OpenconfigInterfaces_Interfaces_Interface_State", yang::TriState::kFalse, "", {}},
    {"/interfaces/interface/state/counters", "OpenconfigInterfaces_Interfaces_Interface_State_Counters",
     yang::TriState::kUnset, "", {kOperational}},
    {"/interfaces/interface/subinterfaces", "OpenconfigInterfaces_Interfaces_Interface_Subinterfaces",
     yang::TriState::kUnset, "", {}},
    {"/interfaces/interface/subinterfaces/subinterface",
     "OpenconfigInterfaces_Interfaces_Interface_Subinterfaces_Subinterface", yang::TriState::kUnset, "index", {}},
    {"/interfaces/interface/subinterfaces/subinterface/config",
     "OpenconfigInterfaces_Interfaces_Interface_Subinterfaces_Subinterface_Config", yang::TriState::kUnset, "",
     {kOnChange}},
    {"/interfaces/interface/subinterfaces/subinterface/state",
     "OpenconfigInterfaces_Interfaces_Interface_Subinterfaces_Subinterface_State", yang::TriState::kFalse, "", {}},
    {"/interfaces/interface/subinterfaces/subinterface/state/counters",
     "OpenconfigInterfaces_Interfaces_Interface_Subinterfaces_Subinterface_State_Counters", yang::TriState::kUnset,
     "", {kOperational, kOperational}},
};

// One expected leaf. Rows are filled by position and may stop early, so a row that sets mandatory
// must first spell out range, default, units and leafref path, which is why config/type has four
// empty strings before true.
struct LeafRow {
  // Owned, unlike the views below it, because the paths are concatenated at run time while the
  // views refer to literals and constants.
  std::string path;
  std::string_view typeName;
  yang::TypeKind kind;
  std::string_view range = "";
  std::string_view defaultValue = "";
  std::string_view units = "";
  std::string_view leafrefPath = "";
  bool mandatory = false;
  std::vector<std::string_view> exts = {};
};

constexpr auto kString = yang::TypeKind::kString;
constexpr auto kBool = yang::TypeKind::kBool;

// Builds 71 rows: 31 written out, 4 from the hold-time loop and 36 from the counters loop, which
// adds 16 plain counters and 2 special leaves to each of two containers.
std::vector<LeafRow> leafRows() {
  const std::string interface = "/interfaces/interface";
  const std::string subinterface = interface + "/subinterfaces/subinterface";
  const std::vector<std::string_view> stateExts = {kOnChange, kOperational};
  // State leaves of a subinterface carry the operational keyword a second time. The exception is
  // its state/name, which uses stateExts.
  const std::vector<std::string_view> subStateExts = {kOnChange, kOperational, kOperational};
  std::vector<LeafRow> rows = {
      {interface + "/name", "leafref", yang::TypeKind::kLeafref, "", "", "", "../config/name"},
      {interface + "/config/description", "string", kString},
      {interface + "/config/enabled", "boolean", kBool, "", "true"},
      {interface + "/config/loopback-mode", "boolean", kBool, "", "false"},
      {interface + "/config/mtu", "uint16", yang::TypeKind::kUint16, "0..65535"},
      {interface + "/config/name", "string", kString},
      {interface + "/config/type", "identityref", yang::TypeKind::kIdentityref, "", "", "", "", true},
      {interface + "/state/admin-status", "enumeration", yang::TypeKind::kEnumeration, "", "", "", "", true,
       stateExts},
      {interface + "/state/description", "string", kString},
      {interface + "/state/enabled", "boolean", kBool, "", "true"},
      {interface + "/state/ifindex", "uint32", yang::TypeKind::kUint32, kU32, "", "", "", false, stateExts},
      {interface + "/state/last-change", "timeticks64", yang::TypeKind::kUint64, kU64, "", "nanoseconds", "", false,
       stateExts},
      {interface + "/state/logical", "boolean", kBool, "", "", "", "", false, stateExts},
      {interface + "/state/loopback-mode", "boolean", kBool, "", "false"},
      {interface + "/state/mtu", "uint16", yang::TypeKind::kUint16, "0..65535"},
      {interface + "/state/name", "string", kString},
      {interface + "/state/oper-status", "enumeration", yang::TypeKind::kEnumeration, "", "", "", "", true,
       stateExts},
      {interface + "/state/type", "identityref", yang::TypeKind::kIdentityref, "", "", "", "", true},
      {subinterface + "/index", "leafref", yang::TypeKind::kLeafref, "", "", "", "../config/index"},
      {subinterface + "/config/description", "string", kString},
      {subinterface + "/config/enabled", "boolean", kBool, "", "true"},
      {subinterface + "/config/index", "uint32", yang::TypeKind::kUint32, kU32, "0"},
      {subinterface + "/state/admin-status", "enumeration", yang::TypeKind::kEnumeration, "", "", "", "", true,
       subStateExts},
      {subinterface + "/state/description", "string", kString},
      {subinterface + "/state/enabled", "boolean", kBool, "", "true"},
      {subinterface + "/state/ifindex", "uint32", yang::TypeKind::kUint32, kU32, "", "", "", false, subStateExts},
      {subinterface + "/state/index", "uint32", yang::TypeKind::kUint32, kU32, "0"},
      {subinterface + "/state/last-change", "timeticks64", yang::TypeKind::kUint64, kU64, "", "nanoseconds", "",
       false, subStateExts},
      {subinterface + "/state/logical", "boolean", kBool, "", "", "", "", false, subStateExts},
      {subinterface + "/state/name", "string", kString, "", "", "", "", false, stateExts},
      {subinterface + "/state/oper-status", "enumeration", yang::TypeKind::kEnumeration, "", "", "", "", true,
       subStateExts},
  };
  for (const std::string& holdTime : {interface + "/hold-time/config", interface + "/hold-time/state"}) {
    rows.push_back({holdTime + "/down", "uint32", yang::TypeKind::kUint32, kU32, "0"});
    rows.push_back({holdTime + "/up", "uint32", yang::TypeKind::kUint32, kU32, "0"});
  }
  const char* counters[] = {"in-broadcast-pkts", "in-discards", "in-errors", "in-fcs-errors", "in-multicast-pkts",
                            "in-octets", "in-pkts", "in-unicast-pkts", "in-unknown-protos", "out-broadcast-pkts",
                            "out-discards", "out-errors", "out-multicast-pkts", "out-octets", "out-pkts",
                            "out-unicast-pkts"};
  // Both counters containers hold the same leaves, so a name added to the array above adds two
  // rows and moves the expected total from 71 to 73.
  for (const std::string& container : {interface + "/state/counters", subinterface + "/state/counters"}) {
    for (const char* counter : counters) {
      rows.push_back({container + "/" + counter, "counter64", yang::TypeKind::kUint64, kU64});
    }
    // Kept out of the shared array because this leaf and last-clear carry the on-change keyword,
    // which the plain counters do not.
    rows.push_back({container + "/carrier-transitions", "counter64", yang::TypeKind::kUint64, kU64, "", "", "", false,
                    {kOnChange}});
    rows.push_back({container + "/last-clear", "timeticks64", yang::TypeKind::kUint64, kU64, "", "nanoseconds", "",
                    false, {kOnChange}});
  }
  return rows;
}

class AristaSchemaTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so SchemaTree() is filled before any test walks
  // it.
  static void SetUpTestSuite() { arista::Init(); }

  // Indexes the tree by data path. The map holds addresses of nodes inside the schema tree and
  // owns none of them, and if two nodes gave the same path the later one visited would replace the
  // earlier.
  static std::map<std::string, const yang::SchemaNode*> nodesByPath() {
    std::map<std::string, const yang::SchemaNode*> nodes;
    ForEachNode(arista::SchemaTree()->Root(), [&](const yang::SchemaNode& node) { nodes[DataPath(node)] = &node; });
    return nodes;
  }
};

TEST_F(AristaSchemaTest, HoldsFourteenDirectoriesAndSeventyOneLeaves) {
  int directories = 0, leaves = 0;
  ForEachNode(arista::SchemaTree()->Root(), [&](const yang::SchemaNode& node) {
    // Whatever is not a directory is counted as a leaf, so the expectation on the next line is
    // needed to expose a node of some third kind.
    node.IsDir() ? ++directories : ++leaves;
    EXPECT_TRUE(node.IsDir() || node.IsLeaf()) << DataPath(node);
  });
  EXPECT_EQ(directories, 14);
  EXPECT_EQ(leaves, 71);
  // The tree's own entries table has to agree with the walk: one entry per directory and none for
  // leaves.
  EXPECT_EQ(arista::SchemaTree()->entries().size(), 14u);
}

TEST_F(AristaSchemaTest, DirectoriesMatchTheModel) {
  const auto nodes = nodesByPath();
  for (const DirectoryRow& row : kDirectories) {
    SCOPED_TRACE(row.path);
    auto it = nodes.find(std::string(row.path));
    // Fatal, because the iterator is dereferenced next. It ends the whole test, so rows after a
    // missing path are not checked in that run.
    ASSERT_NE(it, nodes.end());
    const yang::SchemaNode& node = *it->second;
    EXPECT_TRUE(node.IsDir());
    EXPECT_EQ(node.Config, row.config);
    EXPECT_EQ(node.Annotation->structname, row.record);
    // Compares addresses: looking up the record name must give the very node found by path, not an
    // equal copy.
    EXPECT_EQ(arista::SchemaTree()->Find(row.record), &node);
    // Schema paths put the module name in front of the data path, so /interfaces becomes
    // /openconfig-interfaces/interfaces. The root stays a bare slash.
    const std::string schemaPath =
        row.path == "/" ? "/" : std::string("/openconfig-interfaces").append(row.path);
    EXPECT_EQ(node.Annotation->schemapath, schemaPath);
    EXPECT_EQ(node.Annotation->isFakeRoot, row.path == "/");
    EXPECT_THAT(ExtKeywords(node), ElementsAreArray(row.exts));
    EXPECT_EQ(node.Key, row.key);
    // A node is a list exactly when its row names a key, so an empty key in the table also asserts
    // that the node is no list.
    EXPECT_EQ(node.IsList(), !row.key.empty());
    if (node.IsList()) {
      EXPECT_EQ(node.ListAttr->MinElements, 0u);
      // The largest unsigned 64-bit value, 2^64 - 1, which is how a list with no upper bound
      // appears here.
      EXPECT_EQ(node.ListAttr->MaxElements, 18446744073709551615u);
      EXPECT_FALSE(node.ListAttr->OrderedByUser);
    }
  }
  EXPECT_EQ(arista::SchemaTree()->Root().Name, "device");
}

TEST_F(AristaSchemaTest, LeavesMatchTheModel) {
  const auto nodes = nodesByPath();
  const std::vector<LeafRow> rows = leafRows();
  // Together with the 71 leaves counted in the tree, this shows that no leaf lacks a row, since
  // the rows have distinct paths and each must be found.
  EXPECT_EQ(rows.size(), 71u);
  for (const LeafRow& row : rows) {
    SCOPED_TRACE(row.path);
    auto it = nodes.find(row.path);
    ASSERT_NE(it, nodes.end());
    const yang::SchemaNode& node = *it->second;
    ASSERT_TRUE(node.IsLeaf());
    ASSERT_NE(node.Type, nullptr);
    // Holds under the state containers too: the false value sits on the container, and the leaves
    // below it state nothing themselves.
    EXPECT_EQ(node.Config, yang::TriState::kUnset);
    // An optional leaf is kUnset rather than kFalse, because the model leaves the statement out
    // instead of denying it.
    EXPECT_EQ(node.Mandatory, row.mandatory ? yang::TriState::kTrue : yang::TriState::kUnset);
    EXPECT_EQ(node.Extras->Default, row.defaultValue);
    EXPECT_THAT(ExtKeywords(node), ElementsAreArray(row.exts));
    for (const yang::Statement& ext : node.Extras->Exts) {
      EXPECT_FALSE(ext.HasArgument);
      EXPECT_EQ(ext.Argument, "");
    }
    const yang::YangType& type = *node.Type;
    // Name and kind are separate checks because a derived type keeps its own name: counter64 and
    // timeticks64 both have kind kUint64.
    EXPECT_EQ(type.Name, row.typeName);
    EXPECT_EQ(type.Kind, row.kind);
    EXPECT_EQ(RangeText(type.Range), row.range);
    EXPECT_EQ(type.Units, row.units);
    EXPECT_EQ(type.Path, row.leafrefPath);
    // Defaults such as "true" on config/enabled are found on the node's Extras, checked above, and
    // not on its type.
    EXPECT_TRUE(type.Default.empty());
    if (type.Kind == yang::TypeKind::kIdentityref) {
      // Only the interfaces model is loaded, so nothing derives from the base.
      ASSERT_NE(type.IdentityBase, nullptr);
      EXPECT_EQ(type.IdentityBase->Name, "interface-type");
      EXPECT_TRUE(type.IdentityBase->Values.empty());
    } else {
      EXPECT_EQ(type.IdentityBase, nullptr);
    }
  }
}

// The root is the one node without a parent, and it must still have a Prefix object, with empty
// strings and no argument, since the checks dereference it as well.
TEST_F(AristaSchemaTest, EveryNodeButTheRootCarriesTheModulePrefix) {
  ForEachNode(arista::SchemaTree()->Root(), [](const yang::SchemaNode& node) {
    SCOPED_TRACE(DataPath(node));
    const std::string_view expected = node.Parent == nullptr ? "" : "oc-if";
    EXPECT_EQ(node.Prefix->Name, expected);
    EXPECT_EQ(node.Prefix->Source.Argument, expected);
    EXPECT_EQ(node.Prefix->Source.HasArgument, node.Parent != nullptr);
    EXPECT_EQ(node.Prefix->Source.Keyword, node.Parent == nullptr ? "" : "prefix");
  });
}

}  // namespace
