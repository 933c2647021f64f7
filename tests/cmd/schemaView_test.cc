/*
 * Checks how the OpenConfig schema is looked up, described, searched and completed for a user at
 * the command line. Paths are resolved to schema nodes, which are then rendered as text or JSON
 * together with the enum values of the catalogue model. The tests share one schema tree that is
 * loaded once per process and only read afterwards. Most expectations look for fragments of the
 * output, while errors and completions are compared whole.
 */
#include "cmd/gnmi/schemaView.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include "cmd/gnmi/pathCompletion.h"
#include "generated/openconfig/yang.h"
#include "nucleus/catalogueModel.h"

namespace probe {
namespace {

// Gives the tests the shared schema tree and a lookup by path. Nothing here changes the tree, so
// the tests do not depend on their order.
class SchemaViewTest : public ::testing::Test {
 protected:
  // Once per process: the catalogue model refers to the schema tree loaded first.
  static void SetUpTestSuite() {
    // The tree may already have been loaded by another suite in the same process, and it must not
    // be loaded a second time.
    if (openconfig::SchemaTree() == nullptr) openconfig::Init();
  }
  // Valid only after SetUpTestSuite, since it dereferences the loaded tree.
  static const yang::SchemaNode& root() { return openconfig::SchemaTree()->Root(); }
  // A path that is not found fails the test but still returns the root, so the caller has a valid
  // node and the remaining checks can run.
  static const yang::SchemaNode& node(std::string_view path) {
    auto found = FindSchemaNode(root(), path);
    EXPECT_TRUE(found.ok()) << path;
    return found.ok() ? **found : root();
  }
};

// Instance paths find their schema node: keys, module names and wildcards
// are no part of it; a name the model lacks, at any depth, is NotFound.
TEST_F(SchemaViewTest, PathsFindTheirNodeWhateverTheirKeys) {
  // The empty path and "/" both mean the root, and the leading slash may be left out. In
  // [name=a/b] the slash is part of the key's value and does not start a new step.
  const struct {
    std::string_view path, found;
  } kCases[] = {
      {"", "/"},
      {"/", "/"},
      {"/interfaces/interface[name=Ethernet1]/config/mtu", "/interfaces/interface/config/mtu"},
      {"/openconfig-interfaces:interfaces/interface[name=*]/state", "/interfaces/interface/state"},
      {"interfaces/interface/name", "/interfaces/interface/name"},
      {"/network-instances/network-instance[name=default]/protocols/protocol[identifier=BGP][name=bgp]/bgp",
       "/network-instances/network-instance/protocols/protocol/bgp"},
      {"/interfaces/interface[name=a/b]/config", "/interfaces/interface/config"},
  };
  for (const auto& c : kCases) EXPECT_EQ(SchemaPath(node(c.path)), c.found) << c.path;
  // A miss names the step that left the model and what stands there instead.
  const struct {
    // At most eight children are listed before the rest are counted: the root has nine, so "and 1
    // more" follows, while interface has exactly eight and needs no such ending. The literal
    // "/a\x01" "b" is split because \x01b would otherwise be read as the single character 0x1b.
    std::string_view path, error;
  } kMisses[] = {
      {"/nope",
       "no node \"nope\" below /; it holds acl, bgp, components, interfaces, local-routes, messages, "
       "network-instances, routing-policy and 1 more"},
      {"/interfaces/interface/config/mtu/deeper", "no node \"deeper\" below /interfaces/interface/config/mtu: it is a leaf"},
      {"/interfaces/interface[name=eth0]/confg",
       "no node \"confg\" below /interfaces/interface; it holds aggregation, config, ethernet, hold-time, name, "
       "routed-vlan, state, subinterfaces"},
      {"/a\x01" "b", "no node \"a\\x01b\" below /; it holds acl, bgp, components, interfaces, local-routes, messages, "
                  "network-instances, routing-policy and 1 more"},
  };
  for (const auto& c : kMisses) {
    auto found = FindSchemaNode(root(), c.path);
    ASSERT_FALSE(found.ok()) << c.path;
    // The code is checked as well as the text, so that a missing node can be told from a path that
    // does not parse.
    EXPECT_EQ(found.error().code(), base::Code::kNotFound);
    EXPECT_EQ(found.error().message(), c.error);
  }
  // The key is never closed, so the path itself is malformed.
  EXPECT_FALSE(FindSchemaNode(root(), "/interfaces/interface[name").ok());
}

// What a user reads of a leaf: its type with the typedef's base, every
// restriction, config or state inherited from the container, and for
// identities the module that defines each.
TEST_F(SchemaViewTest, LeafTextShowsTypeRestrictionsAndState) {
  // The hostname leaf has a typedef, so both domain-name and its base type string are shown, with
  // the length and the pattern on lines of their own.
  const std::string hostname = SchemaNodeText(node("/system/config/hostname"), 1, nucleus::CatalogueModel());
  EXPECT_NE(hostname.find("  type:            domain-name (string)\n"), std::string::npos) << hostname;
  EXPECT_NE(hostname.find("  length:          1..253\n"), std::string::npos) << hostname;
  EXPECT_NE(hostname.find("  pattern:         ^((("), std::string::npos) << hostname;
  EXPECT_NE(hostname.find("  config:          true"), std::string::npos) << hostname;

  const std::string operStatus = SchemaNodeText(node("/interfaces/interface/state/oper-status"), 1,
                                                nucleus::CatalogueModel());
  // Nothing is said of config on the leaf itself; the value false comes from the state container
  // above it.
  EXPECT_NE(operStatus.find("  config:          false (state)\n"), std::string::npos) << operStatus;
  EXPECT_NE(operStatus.find("    UP\n"), std::string::npos) << operStatus;
  EXPECT_NE(operStatus.find("    LOWER_LAYER_DOWN\n"), std::string::npos) << operStatus;

  // Identity values carry the module that defines them, as in iana-if-type:ethernetCsmacd, because
  // the base interface-type can be extended by other modules.
  const std::string type = SchemaNodeText(node("/interfaces/interface/config/type"), 1, nucleus::CatalogueModel());
  EXPECT_NE(type.find("  mandatory:       true\n"), std::string::npos) << type;
  EXPECT_NE(type.find("  base:            interface-type\n"), std::string::npos) << type;
  EXPECT_NE(type.find("    iana-if-type:ethernetCsmacd\n"), std::string::npos) << type;
  EXPECT_EQ(type.find("E_"), std::string::npos) << "an internal type name shown";

  const std::string enabled =
      SchemaNodeText(node("/interfaces/interface/config/enabled"), 0, nucleus::CatalogueModel());
  EXPECT_NE(enabled.find("  default:         true\n"), std::string::npos) << enabled;
}

// Ranges as YANG writes them, decimal64 bounds with their fraction digits.
TEST_F(SchemaViewTest, RangesAndUnionMembers) {
  const auto& enums = nucleus::CatalogueModel();
  EXPECT_NE(SchemaNodeText(node("/interfaces/interface/config/mtu"), 0, enums).find("  range:           0..65535\n"),
            std::string::npos);
  // The type is a union, so each member gets a line with its own restriction: a numeric range for
  // vlan-id, a pattern for vlan-range.
  const std::string trunks =
      SchemaNodeText(node("/interfaces/interface/ethernet/switched-vlan/config/trunk-vlans"), 0, enums);
  EXPECT_NE(trunks.find("  kind:            leaf-list\n"), std::string::npos) << trunks;
  EXPECT_NE(trunks.find("  member:          vlan-id (uint16), range 1..4094\n"), std::string::npos) << trunks;
  EXPECT_NE(trunks.find("  member:          vlan-range (string), pattern ^(409"), std::string::npos) << trunks;
  // Some decimal64 leaf of the catalogue: its range has its fraction digits.
  const yang::SchemaNode* decimal = nullptr;
  // The empty search term matches by no particular name, so the loop can pick a leaf by its type.
  // Leaves of type decimal64 without a range are passed over, as they have no line to check.
  for (const yang::SchemaNode* found : SearchSchema(root(), "")) {
    if (found->Type && found->Type->Kind == yang::TypeKind::kDecimal64 && !found->Type->Range.empty()) {
      decimal = found;
      break;
    }
  }
  ASSERT_NE(decimal, nullptr);
  const std::string text = SchemaNodeText(*decimal, 0, enums);
  // Only the line that starts here is cut out, up to its newline, so that the check does not look
  // at the rest of the description.
  const size_t range = text.find("  range:");
  ASSERT_NE(range, std::string::npos) << text;
  const std::string line = text.substr(range, text.find('\n', range) - range);
  EXPECT_NE(line.find('.', line.find_first_of("0123456789")), std::string::npos) << line;
}

// The catalogue has no bits leaf; a bits type of another schema shows each
// bit with its position, in text and JSON.
TEST_F(SchemaViewTest, BitsShowTheirNamesAndPositions) {
  // The positions leave a gap on purpose: execute is third in the list but has position 4, so
  // printing the index instead of the position would fail.
  const yang::Bit bits[] = {{"read", 0}, {"write", 1}, {"execute", 4}};
  yang::YangType type;
  type.Name = "mode-bits";
  type.Kind = yang::TypeKind::kBits;
  type.Bits = bits;
  yang::SchemaNode leaf;
  leaf.Name = "perms";
  leaf.Type = &type;
  // The leaf points up to the real root, but the root's children are not touched, so the shared
  // tree stays as it was. The type must live as long as the leaf, which holds only its address.
  leaf.Parent = &root();
  const std::string text = SchemaNodeText(leaf, 0, nucleus::CatalogueModel());
  EXPECT_NE(text.find("  type:            mode-bits (bits)\n"
                      "  bit:             read (position 0)\n"
                      "  bit:             write (position 1)\n"
                      "  bit:             execute (position 4)\n"),
            std::string::npos)
      << text;
  const std::string json = SchemaNodeJson(leaf, 0, nucleus::CatalogueModel());
  EXPECT_NE(json.find(R"("type":{"name":"mode-bits","base":"bits","bits":[{"name":"read","position":0},)"
                      R"({"name":"write","position":1},{"name":"execute","position":4}]})"),
            std::string::npos)
      << json;
}

// A list: its keys (several of them, in order) and children with kinds; depth
// limits how far children are listed.
TEST_F(SchemaViewTest, ListTextShowsKeysAndChildrenToTheDepthAsked) {
  const auto& enums = nucleus::CatalogueModel();
  // This list has two keys, identifier and name, which makes their order visible in the output.
  const yang::SchemaNode& protocol = node("/network-instances/network-instance/protocols/protocol");
  const std::string one = SchemaNodeText(protocol, 1, enums);
  EXPECT_NE(one.find("  kind:            list\n  config:          true (configuration)\n  keys:            "
                     "identifier name\n"),
            std::string::npos)
      << one;
  EXPECT_NE(one.find("    config/                         container\n"), std::string::npos) << one;
  // A leafref is shown with the path it points to, not with the type found there.
  EXPECT_NE(one.find("    identifier                      leaf  leafref -> ../config/identifier\n"), std::string::npos)
      << one;
  EXPECT_NE(one.find("    state/                          container  (state)\n"), std::string::npos) << one;
  // Children are indented by four spaces and grandchildren by six, so a newline followed by six
  // spaces would mean that a second level was printed.
  EXPECT_EQ(one.find("\n      "), std::string::npos) << "a second level at depth 1";
  const std::string two = SchemaNodeText(protocol, 2, enums);
  EXPECT_NE(two.find("\n    config/                         container\n      default-metric                leaf  "
                     "uint32\n"),
            std::string::npos)
      << two;
  // At depth 0 even the heading of the children is left out.
  EXPECT_EQ(SchemaNodeText(protocol, 0, enums).find("children"), std::string::npos);
}

// The JSON form parses, and holds what the text says.
TEST_F(SchemaViewTest, JsonIsOneObjectWithTheSameFacts) {
  // The parser owns the parsed document, and elements such as doc only refer into it, so it has to
  // outlive them.
  simdjson::dom::parser parser;
  const std::string json = SchemaNodeJson(node("/interfaces/interface"), 2, nucleus::CatalogueModel());
  simdjson::dom::element doc;
  ASSERT_EQ(parser.parse(json).get(doc), simdjson::SUCCESS) << json;
  EXPECT_EQ(std::string_view(doc["kind"]), "list");
  EXPECT_EQ(std::string_view(doc["keys"].at(0)), "name");
  // Without this flag the loops would pass silently if config or mtu were missing from the
  // children.
  bool sawConfigMtu = false;
  for (simdjson::dom::element child : doc["children"].get_array()) {
    if (std::string_view(child["name"]) != "config") continue;
    // Depth 2 is what makes this inner array available: config is the first level below the
    // interface, mtu the second.
    for (simdjson::dom::element leaf : child["children"].get_array()) {
      if (std::string_view(leaf["name"]) != "mtu") continue;
      sawConfigMtu = true;
      EXPECT_EQ(std::string_view(leaf["path"]), "/interfaces/interface/config/mtu");
      EXPECT_EQ(std::string_view(leaf["type"]["range"]), "0..65535");
      EXPECT_TRUE(bool(leaf["config"]));
    }
  }
  EXPECT_TRUE(sawConfigMtu) << json;
  const std::string status =
      SchemaNodeJson(node("/interfaces/interface/state/oper-status"), 0, nucleus::CatalogueModel());
  // Parsing again with the same parser replaces the earlier document, so doc is assigned anew and
  // nothing read from the first one may be used after this.
  ASSERT_EQ(parser.parse(status).get(doc), simdjson::SUCCESS) << status;
  EXPECT_FALSE(bool(doc["config"]));
  EXPECT_EQ(std::string_view(doc["values"].at(0)), "UP");
}

TEST_F(SchemaViewTest, SearchFindsNamesAnywhereInAnyCase) {
  std::vector<std::string> paths;
  // The term is in mixed case while the schema's names are in lower case, so a case-sensitive
  // search would find nothing.
  for (const yang::SchemaNode* found : SearchSchema(root(), "HostName")) paths.push_back(SchemaPath(*found));
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/system/config/hostname"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/system/dns/host-entries/host-entry/hostname"), paths.end());
  for (const std::string& path : paths) EXPECT_NE(path.find("hostname"), std::string::npos) << path;
  // Below a node only.
  for (const yang::SchemaNode* found : SearchSchema(node("/system/dns"), "hostname")) {
    // /system/config/hostname matches the term too but lies outside /system/dns, so it must not
    // turn up here.
    EXPECT_TRUE(SchemaPath(*found).starts_with("/system/dns/")) << SchemaPath(*found);
  }
  EXPECT_TRUE(SearchSchema(root(), "no-such-name-anywhere").empty());
  EXPECT_EQ(SchemaMatchText(node("/system/config/hostname")), "/system/config/hostname  leaf  domain-name (string)");
}

// Completion: the typed text, and every word it may become.
TEST_F(SchemaViewTest, CompletionOffersTheChildrenOfWhatIsTyped) {
  using Words = std::vector<std::string>;
  // A container is completed with "/" and a leaf with nothing. A list yields two words, one ending
  // in "/" and one opening its first key. Once identifier is given, protocol offers only the key
  // still missing, name. What the user already typed, such as key values or a module prefix, is
  // kept unchanged in each word.
  const struct {
    std::string_view typed;
    Words words;
  } kCases[] = {
      {"/interfaces/interface[name=Ethernet1]/co", {"/interfaces/interface[name=Ethernet1]/config/"}},
      {"/interfaces/interface[name=Ethernet1]/config/m", {"/interfaces/interface[name=Ethernet1]/config/mtu"}},
      {"/interfaces/in", {"/interfaces/interface/", "/interfaces/interface[name="}},
      {"/interfaces/interface[", {"/interfaces/interface[name="}},
      {"/interfaces/interface[name=Eth", {}},  // a key's value is free text
      {"/interfaces/interface[name=a]", {"/interfaces/interface[name=a]/"}},
      {"/interfaces/interface[name=a/b]/sub", {"/interfaces/interface[name=a/b]/subinterfaces/"}},
      {"/network-instances/network-instance[name=default]/protocols/protocol[identifier=BGP][",
       {"/network-instances/network-instance[name=default]/protocols/protocol[identifier=BGP][name="}},
      {"/system/config/hostname", {"/system/config/hostname"}},
      {"/system/config/hostname/", {}},  // a leaf has no children
      {"/nope/", {}},
      {"/system/config/hostname=r1", {}},  // set's PATH=VALUE: the value is free
      {"/openconfig-system:system/c", {"/openconfig-system:system/clock/", "/openconfig-system:system/config/",
                                      "/openconfig-system:system/cpus/"}},
      {"sys", {"system/"}},
  };
  // Words are compared as a whole list, so their order counts and an extra word fails the case.
  for (const auto& c : kCases) EXPECT_EQ(CompletePath(root(), c.typed), c.words) << c.typed;
  const Words top = CompletePath(root(), "");
  EXPECT_EQ(top, CompletePath(root(), "/"));
  // One word per child of the root holds because none of them is a list, which would add a second
  // word for its key.
  EXPECT_EQ(top.size(), root().Dir.size());
  // Completing from nothing gives absolute paths, unlike "sys" above, which stays relative and
  // becomes "system/".
  EXPECT_EQ(top.front(), "/acl/");
}

}  // namespace
}  // namespace probe
