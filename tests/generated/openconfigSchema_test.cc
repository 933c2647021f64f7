// The full catalogue's schema document, loaded: its shape against the
// published counts, and the independence of every UnzipSchema tree.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "generated/openconfig/yang.h"
#include "tests/generated/schemaText.h"

namespace {

using generated_test::ForEachNode;
using ::testing::IsSupersetOf;
using ::testing::Pair;

// SetUpTestSuite runs once, before the first test of the suite, so Init() has returned by the time
// a test calls root(). The tests share that one start-up tree and only read it.
class CatalogueSchemaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { openconfig::Init(); }
  static const yang::SchemaNode& root() { return openconfig::SchemaTree()->Root(); }
};

// Node counts of one subtree. Each node falls into exactly one of the four kinds, so the last four
// numbers add up to the first: for acl, 46 + 7 + 89 + 2 = 144.
struct Shape {
  int nodes = 0, containers = 0, lists = 0, leaves = 0, leafLists = 0;
  bool operator==(const Shape&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Shape. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Shape& s, std::ostream* os) {
  *os << s.nodes << " nodes, " << s.containers << " containers, " << s.lists << " lists, " << s.leaves << " leaves, "
      << s.leafLists << " leaf-lists";
}

// ForEachNode visits its starting node too, so top is part of its own count: the 15 containers of
// local-routes include local-routes itself. Each predicate adds its bool as 0 or 1.
Shape shapeOf(const yang::SchemaNode& top) {
  Shape shape;
  ForEachNode(top, [&](const yang::SchemaNode& node) {
    ++shape.nodes;
    shape.containers += node.IsContainer();
    shape.lists += node.IsList();
    shape.leaves += node.IsLeaf();
    shape.leafLists += node.IsLeafList();
  });
  return shape;
}

TEST_F(CatalogueSchemaTest, TopLevelContainers) {
  struct Row {
    std::string_view name;
    std::string_view module;
    Shape shape;
  };
  const Row rows[] = {
      {"acl", "openconfig-acl", {144, 46, 7, 89, 2}},
      {"bgp", "openconfig-bgp", {1606, 468, 61, 1052, 25}},
      {"components", "openconfig-platform", {84, 38, 3, 43, 0}},
      {"interfaces", "openconfig-interfaces", {244, 64, 2, 165, 13}},
      {"local-routes", "openconfig-local-routing", {47, 15, 3, 29, 0}},
      {"messages", "openconfig-messages", {20, 7, 1, 12, 0}},
      {"network-instances", "openconfig-network-instance", {4804, 1552, 233, 2843, 176}},
      {"routing-policy", "openconfig-routing-policy", {108, 47, 6, 49, 6}},
      {"system", "openconfig-system", {414, 112, 17, 268, 17}},
  };
  // The loop looks up just the names in the table, so this size check is what catches a tenth
  // top-level entry.
  ASSERT_EQ(root().Dir.size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const yang::SchemaNode* top = root().Child(row.name);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->IsContainer());
    EXPECT_EQ(top->Annotation->schemapath, std::string("/").append(row.module).append("/").append(row.name));
    EXPECT_EQ(shapeOf(*top), row.shape);
  }
  // The root is a directory without a list key: it counts as one more container.
  EXPECT_EQ(shapeOf(root()), (Shape{7472, 2349 + 1, 333, 4550, 239}));
}

TEST_F(CatalogueSchemaTest, RecordNamesKeysDefaultsAndDepth) {
  int records = 0, keyedLists = 0, defaults = 0, deepest = 0;
  std::set<std::string_view> names;
  std::map<const yang::SchemaNode*, int> depth{{&root(), 0}};
  ForEachNode(root(), [&](const yang::SchemaNode& node) {
    // ForEachNode visits a parent before its children, so at() finds the parent's depth already
    // stored. The root is seeded with 0, and the deepest count is thus the number of steps down
    // from the root.
    if (node.Parent != nullptr) depth[&node] = depth.at(node.Parent) + 1;
    deepest = std::max(deepest, depth[&node]);
    if (node.IsDir()) {
      ++records;
      EXPECT_FALSE(node.Annotation->structname.empty());
      EXPECT_FALSE(node.Annotation->schemapath.empty());
      names.insert(node.Annotation->structname);
      // Looking up a record's name must lead back to this very node, not to an equal one. Two
      // records with the same name would fail here for at least one of them, and would also leave
      // the set smaller than the record count.
      EXPECT_EQ(openconfig::SchemaTree()->Find(node.Annotation->structname), &node);
    }
    keyedLists += node.IsList() && !node.Key.empty();
    defaults += node.Kind == yang::NodeKind::kLeaf && !node.Extras->Default.empty();
  });
  // Containers and lists together: 2350 + 333 = 2683, the root included.
  EXPECT_EQ(records, 2683);
  EXPECT_EQ(names.size(), 2683u);
  EXPECT_EQ(openconfig::SchemaTree()->entries().size(), 2683u);
  // Of the 333 lists counted in TopLevelContainers, 15 have no key.
  EXPECT_EQ(keyedLists, 318);
  EXPECT_EQ(defaults, 800);
  EXPECT_EQ(deepest, 25);
  EXPECT_EQ(openconfig::SchemaTree()->Find("Device"), &root());
  EXPECT_TRUE(root().Annotation->isFakeRoot);
  EXPECT_EQ(root().Annotation->schemapath, "/");
}

TEST_F(CatalogueSchemaTest, LeafTypeFrequencies) {
  std::map<std::string_view, int> frequency;
  ForEachNode(root(), [&](const yang::SchemaNode& node) {
    if (node.Kind == yang::NodeKind::kLeaf) ++frequency[node.Type->Name];
  });
  EXPECT_EQ(frequency.size(), 104u);
  // Pins the twelve types listed here, while the size check above fixes how many distinct names
  // there are. A shift between two unlisted types passes as long as both remain in use.
  EXPECT_THAT(frequency, IsSupersetOf({Pair("boolean", 909), Pair("leafref", 761), Pair("uint32", 457),
                                       Pair("identityref", 236), Pair("uint16", 208), Pair("uint8", 205),
                                       Pair("decimal64", 194), Pair("percentage", 194), Pair("counter64", 181),
                                       Pair("string", 169), Pair("ip-address", 96), Pair("enumeration", 89)}));
}

TEST_F(CatalogueSchemaTest, PrefixesAndExtensions) {
  std::map<std::string_view, int> prefixes, exts;
  ForEachNode(root(), [&](const yang::SchemaNode& node) {
    // The root is left out, so the expected prefix counts add up to 7471, one less than the nodes
    // of the tree.
    if (node.Parent == nullptr) return;
    ++prefixes[node.Prefix->Name];
    EXPECT_EQ(node.Prefix->Source.Keyword, "prefix");
    EXPECT_EQ(node.Prefix->Source.Argument, node.Prefix->Name);
    for (const yang::Statement& ext : node.Extras->Exts) ++exts[ext.Keyword];
  });
  const std::map<std::string_view, int> expected = {
      {"oc-bgp", 1834},   {"oc-rib-bgp", 1290},   {"oc-isis", 1278},      {"oc-ospfv2", 442},  {"oc-mpls", 278},
      {"oc-rpol", 219},   {"oc-if", 217},         {"oc-rsvp", 200},       {"oc-netinst", 137}, {"oc-vlan", 133},
      {"oc-ldp", 120},    {"oc-aaa", 116},        {"oc-sys", 106},        {"oc-pkt-match", 104}, {"oc-sr", 104},
      {"oc-aft", 96},     {"oc-acl", 78},         {"oc-loc-rt", 77},      {"oc-platform", 75}, {"oc-srte", 69},
      {"oc-pf", 66},      {"oc-pim", 65},         {"oc-types", 59},       {"oc-igmp", 52},     {"oc-messages", 40},
      {"oc-log", 35},     {"mpls", 33},           {"oc-eth", 29},         {"oc-sys-term", 24}, {"oc-license", 18},
      {"oc-ni-l3", 17},   {"oc-sys-mgmt", 15},    {"oc-alarms", 13},      {"oc-proc", 13},     {"oc-lag", 11},
      {"oc-platform-types", 4}, {"oc-mpls-sr", 4},
  };
  EXPECT_EQ(prefixes.size(), 37u);
  EXPECT_EQ(prefixes, expected);
  const std::map<std::string_view, int> expectedExts = {{"oc-ext:telemetry-on-change", 33},
                                                        {"oc-ext:operational", 19},
                                                        {"oc-ext:openconfig-hashed-value", 4},
                                                        {"oc-ext:telemetry-atomic", 2}};
  // Comparing whole maps means that an extension keyword outside these four fails the test as
  // well, because it would add an entry of its own.
  EXPECT_EQ(exts, expectedExts);
}

TEST_F(CatalogueSchemaTest, AugmentsAreRecordedOnTheirTargets) {
  const yang::SchemaNode* interface = root().Child("interfaces")->Child("interface");
  ASSERT_NE(interface, nullptr);
  std::vector<std::string_view> targets;
  for (const yang::SchemaNode* augment : interface->Extras->Augmented) {
    targets.push_back(augment->Name);
    EXPECT_EQ(augment->Kind, yang::NodeKind::kDirectory);
    EXPECT_FALSE(augment->Extras->Description.empty());
    EXPECT_FALSE(augment->Dir.empty());
  }
  // Each() also holds for an empty vector, so the size check that follows is needed to prove that
  // augments were recorded at all.
  EXPECT_THAT(targets, ::testing::Each(std::string_view("/oc-if:interfaces/oc-if:interface")));
  EXPECT_EQ(targets.size(), 3u);  // ethernet, aggregation, routed-vlan
  const yang::SchemaNode* ethernet = interface->Child("ethernet");
  ASSERT_NE(ethernet, nullptr);
  EXPECT_EQ(ethernet->Prefix->Name, "oc-eth");
  // The path keeps the module of the tree it was grafted into, openconfig-interfaces, although the
  // node's prefix is that of the augmenting module, oc-eth.
  EXPECT_EQ(ethernet->Annotation->schemapath, "/openconfig-interfaces/interfaces/interface/ethernet");
}

TEST_F(CatalogueSchemaTest, EveryUnzipBuildsAnIndependentTree) {
  // Addresses identify the nodes here. The start-up tree stays alive while the second one is
  // built, so no address can be reused and a match would mean a node that both trees really share.
  std::set<const yang::SchemaNode*> startup;
  ForEachNode(root(), [&](const yang::SchemaNode& node) { startup.insert(&node); });
  auto tree = openconfig::UnzipSchema();
  ASSERT_TRUE(tree.ok()) << tree.error().message();
  ASSERT_NE(tree->get(), openconfig::SchemaTree());
  int nodes = 0, shared = 0;
  ForEachNode((*tree)->Root(), [&](const yang::SchemaNode& node) {
    ++nodes;
    shared += startup.contains(&node);
  });
  EXPECT_EQ(nodes, 7472);
  EXPECT_EQ(shared, 0);
  EXPECT_NE((*tree)->Find("Device"), nullptr);
}

// A plain TEST outside the fixture, so the suite's Init() is not part of its set-up. The statement
// runs in a child process, which leaves the start-up tree of this process untouched.
TEST(CatalogueStartUpDeathTest, TruncatedDocumentEndsTheProcessWithStatusTwo) {
  // The threadsafe style starts the test binary afresh for the child instead of continuing from a
  // bare fork, which is unreliable once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string_view truncated = openconfig::ySchema().substr(0, openconfig::ySchema().size() / 3);
  // Both the exit status and the start of standard error are checked, so a crash or another
  // message does not count as the expected ending.
  EXPECT_EXIT(openconfig::initFrom(truncated), ::testing::ExitedWithCode(2),
              "^schema error: could not unzip the schema; ");
}

}  // namespace
