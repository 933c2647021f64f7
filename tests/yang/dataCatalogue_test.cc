// The data tree over the whole OpenConfig catalogue: documents of every root
// module round trip, and what users of the catalogue meet is read right.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "generated/openconfig/yang.h"
#include "platform/yang/dataDecode.h"
#include "platform/yang/dataEncode.h"
#include "platform/yang/dataValidate.h"

namespace {

// Small realistic documents covering every root module of the catalogue.
constexpr std::string_view kDocuments[] = {
R"({"openconfig-interfaces:interfaces":{"interface":[{"name":"Ethernet1","config":{"name":"Ethernet1","type":"iana-if-type:ethernetCsmacd","mtu":9000,"description":"to spine1","enabled":true},
 "openconfig-if-ethernet:ethernet":{"config":{"port-speed":"openconfig-if-ethernet:SPEED_100GB","auto-negotiate":false,"openconfig-if-aggregate:aggregate-id":"Port-Channel1"}},
 "subinterfaces":{"subinterface":[{"index":0,"config":{"index":0,"enabled":true}}]}},
 {"name":"Port-Channel1","config":{"name":"Port-Channel1","type":"iana-if-type:ieee8023adLag"},"openconfig-if-aggregate:aggregation":{"config":{"lag-type":"LACP","min-links":1}}}]}})",
R"({"openconfig-system:system":{"config":{"hostname":"r1","domain-name":"lab.example.net","login-banner":"authorised use only"},
 "clock":{"config":{"timezone-name":"Europe/Berlin"}},
 "dns":{"config":{"search":["example.net","lab.example.net"]},"servers":{"server":[{"address":"192.0.2.53","config":{"address":"192.0.2.53","port":53}},{"address":"192.0.2.1","config":{"address":"192.0.2.1"}}]}},
 "ntp":{"config":{"enabled":true},"servers":{"server":[{"address":"pool.ntp.org","config":{"address":"pool.ntp.org","iburst":true,"prefer":true}}]}},
 "ssh-server":{"config":{"enable":true,"protocol-version":"V2","timeout":300}},
 "aaa":{"authentication":{"config":{"authentication-method":["openconfig-aaa-types:LOCAL"]},"users":{"user":[{"username":"admin","config":{"username":"admin","role":"openconfig-aaa-types:SYSTEM_ROLE_ADMIN"}}]}}},
 "logging":{"remote-servers":{"remote-server":[{"host":"192.0.2.9","config":{"host":"192.0.2.9","remote-port":514}}]}}}})",
R"({"openconfig-network-instance:network-instances":{"network-instance":[{"name":"default","config":{"name":"default","type":"openconfig-network-instance-types:DEFAULT_INSTANCE"},
 "protocols":{"protocol":[{"identifier":"openconfig-policy-types:BGP","name":"bgp","config":{"identifier":"openconfig-policy-types:BGP","name":"bgp"},
   "bgp":{"global":{"config":{"as":65001,"router-id":"192.0.2.1"},"afi-safis":{"afi-safi":[{"afi-safi-name":"openconfig-bgp-types:IPV4_UNICAST","config":{"afi-safi-name":"openconfig-bgp-types:IPV4_UNICAST","enabled":true}}]}},
     "neighbors":{"neighbor":[{"neighbor-address":"192.0.2.2","config":{"neighbor-address":"192.0.2.2","peer-as":65002,"description":"spine1"},"timers":{"config":{"hold-time":"90","keepalive-interval":"30"}}},
                              {"neighbor-address":"192.0.2.3","config":{"neighbor-address":"192.0.2.3","peer-as":65003,"enabled":false}}]}}},
  {"identifier":"openconfig-policy-types:STATIC","name":"static","config":{"identifier":"openconfig-policy-types:STATIC","name":"static"},
   "static-routes":{"static":[{"prefix":"0.0.0.0/0","config":{"prefix":"0.0.0.0/0"},"next-hops":{"next-hop":[{"index":"1","config":{"index":"1","next-hop":"192.0.2.254"}}]}}]}}]}}]}})",
R"({"openconfig-routing-policy:routing-policy":{"defined-sets":{"prefix-sets":{"prefix-set":[{"name":"LOOPBACKS","config":{"name":"LOOPBACKS","mode":"IPV4"},"prefixes":{"prefix":[{"ip-prefix":"10.255.0.0/16","masklength-range":"32..32","config":{"ip-prefix":"10.255.0.0/16","masklength-range":"32..32"}}]}}]}},
 "policy-definitions":{"policy-definition":[{"name":"EXPORT","config":{"name":"EXPORT"},"statements":{"statement":[{"name":"10","config":{"name":"10"},"conditions":{"match-prefix-set":{"config":{"prefix-set":"LOOPBACKS","match-set-options":"ANY"}}},"actions":{"config":{"policy-result":"ACCEPT_ROUTE"}}}]}}]}}})",
R"({"openconfig-acl:acl":{"acl-sets":{"acl-set":[{"name":"MGMT","type":"openconfig-acl:ACL_IPV4","config":{"name":"MGMT","type":"openconfig-acl:ACL_IPV4","description":"management"},
 "acl-entries":{"acl-entry":[{"sequence-id":10,"config":{"sequence-id":10},"ipv4":{"config":{"source-address":"192.0.2.0/24","protocol":"openconfig-packet-match-types:IP_TCP"}},"transport":{"config":{"destination-port":22}},"actions":{"config":{"forwarding-action":"openconfig-acl:ACCEPT"}}},
                             {"sequence-id":20,"config":{"sequence-id":20},"actions":{"config":{"forwarding-action":"openconfig-acl:DROP","log-action":"openconfig-acl:LOG_SYSLOG"}}}]}}]},
 "interfaces":{"interface":[{"id":"Management1","config":{"id":"Management1"},"ingress-acl-sets":{"ingress-acl-set":[{"set-name":"MGMT","type":"openconfig-acl:ACL_IPV4","config":{"set-name":"MGMT","type":"openconfig-acl:ACL_IPV4"}}]}}]}}})",
R"({"openconfig-platform:components":{"component":[{"name":"Chassis","config":{"name":"Chassis"},"state":{"name":"Chassis","type":"openconfig-platform-types:CHASSIS","serial-no":"JPE123","temperature":{"instant":"31.5"}}},
 {"name":"Linecard1","config":{"name":"Linecard1"},"state":{"type":"openconfig-platform-types:LINECARD","parent":"Chassis","oper-status":"openconfig-platform-types:ACTIVE"},"properties":{"property":[{"name":"slot","config":{"name":"slot","value":"1"}}]}}]}})",
R"({"openconfig-local-routing:local-routes":{"config":{},"static-routes":{"static":[{"prefix":"198.51.100.0/24","config":{"prefix":"198.51.100.0/24","description":"lab"}}]}},"openconfig-messages:messages":{"config":{"severity":"WARNING"}},
 "openconfig-bgp:bgp":{"global":{"config":{"as":65100}}}})",
};

// Shares one model between the tests, while each test fills trees of its own. The helpers turn
// violations into text, so a test compares with "" for accepted input or with the exact message
// for refused input.
class DataCatalogueTest : public ::testing::Test {
 protected:
  // Init has to come first, since the model is built from the schema tree, enumeration types and
  // module roots of the generated catalogue.
  static void SetUpTestSuite() {
    openconfig::Init();
    model_ = new yang::DataModel(*openconfig::SchemaTree(), openconfig::EnumTypes(), openconfig::ModuleRoots());
  }
  static const yang::DataModel& model() { return *model_; }

  // Decodes json at path with an empty prefix and returns the violations joined by newlines, ""
  // when there are none. The mode is merge, so several calls on one tree add to what it already
  // holds.
  static std::string decode(yang::DataTree& tree, const gnmi::Path& path, std::string_view json,
                            const yang::DataDecodeOptions& options = {}) {
    std::string text;
    for (const yang::Violation& v : yang::DecodeJson(tree, gnmi::Path(), path, json, yang::DecodeMode::kMerge, options)) {
      text.append(text.empty() ? "" : "\n").append(v.Text());
    }
    return text;
  }

  // Each pair is an element's name and its keys, {} for an element without any: {"interface",
  // {{"name", "Ethernet1"}}} becomes interface[name=Ethernet1].
  static gnmi::Path path(std::initializer_list<std::pair<std::string, std::map<std::string, std::string>>> elems) {
    gnmi::Path out;
    for (const auto& [name, keys] : elems) {
      gnmi::PathElem& elem = *out.add_elem();
      elem.set_name(name);
      for (const auto& [key, value] : keys) (*elem.mutable_key())[key] = value;
    }
    return out;
  }

  static inline yang::DataModel* model_ = nullptr;
};

TEST_F(DataCatalogueTest, EveryRootModuleRoundTrips) {
  // Gathers the top-level names over all documents, for the comparison with the catalogue at the
  // end.
  std::set<std::string> roots;
  for (std::string_view document : kDocuments) {
    // The first 60 characters name the root module, which tells a failure in one document from the
    // others.
    SCOPED_TRACE(document.substr(0, 60));
    yang::DataTree tree(model());
    ASSERT_EQ(decode(tree, gnmi::Path(), document), "");
    // The tree is new for each document, so every document has to pass the complete validation by
    // itself: what its leafrefs name must be in the same document.
    EXPECT_TRUE(yang::ValidateTree(tree, {.complete = true}).empty());
    // The documents differ from the encoder's output in spacing and member order, so the round
    // trip is judged between two encodings and not against the document's own text.
    const std::string canonical = yang::EncodeJsonTree(tree, tree.root());
    for (const yang::Node& top : tree.root().children()) roots.insert(std::string(top.schema().Name));

    // The written text reads back into the same tree, compact or indented.
    yang::DataTree again(model());
    ASSERT_EQ(decode(again, gnmi::Path(), canonical), "");
    EXPECT_EQ(yang::EncodeJsonTree(again, again.root()), canonical);
    yang::DataTree indented(model());
    // Indentation only adds white space, so this tree must encode to the same compact text.
    ASSERT_EQ(decode(indented, gnmi::Path(), yang::EncodeJsonTree(tree, tree.root(), {.indent = true})), "");
    EXPECT_EQ(yang::EncodeJsonTree(indented, indented.root()), canonical);
  }
  std::set<std::string> catalogue;
  for (const yang::SchemaNode* top : model().root().Dir) catalogue.insert(std::string(top->Name));
  // Equality works both ways: a root added to the catalogue fails here until kDocuments has a
  // document that uses it. One document may cover several roots, as the last does with
  // local-routes, messages and bgp.
  EXPECT_EQ(roots, catalogue);
}

TEST_F(DataCatalogueTest, CanonicalTextIsKeptByteForByte) {
  // This text is already in the encoder's order. List keys come first in an entry, the other
  // members follow by name with the module prefix left out of account: aggregate-id stands before
  // auto-negotiate, and aggregation before config. A prefix is written only where the module
  // differs from the parent's. The pieces join without a break, so none may gain white space at
  // its ends.
  constexpr std::string_view kCanonical =
      R"({"openconfig-interfaces:interfaces":{"interface":[{"name":"Ethernet1","config":{"description":"to spine1",)"
      R"("enabled":true,"mtu":9000,"name":"Ethernet1","type":"iana-if-type:ethernetCsmacd"},)"
      R"("openconfig-if-ethernet:ethernet":{"config":{"openconfig-if-aggregate:aggregate-id":"Port-Channel1",)"
      R"("auto-negotiate":false,"port-speed":"openconfig-if-ethernet:SPEED_100GB"}},"subinterfaces":{"subinterface":)"
      R"([{"index":0,"config":{"enabled":true,"index":0}}]}},{"name":"Port-Channel1","openconfig-if-aggregate:)"
      R"(aggregation":{"config":{"lag-type":"LACP","min-links":1}},"config":{"name":"Port-Channel1",)"
      R"("type":"iana-if-type:ieee8023adLag"}}]}})";
  yang::DataTree tree(model());
  ASSERT_EQ(decode(tree, gnmi::Path(), kCanonical), "");
  EXPECT_EQ(yang::EncodeJsonTree(tree, tree.root()), kCanonical);
  // And the same subtree at its path, as a device answers a Get of it.
  gnmi::Path config = path({{"interfaces", {}}, {"interface", {{"name", "Ethernet1"}}}, {"config", {}}});
  // The result can be ok and still hold a null pointer, so both are asserted before the node is
  // used.
  base::Result<const yang::Node*> node = tree.Find(gnmi::Path(), config);
  ASSERT_TRUE(node.ok() && *node != nullptr);
  const std::string value = yang::EncodeJsonTree(tree, **node);
  // At the top of a subtree no parent in the text tells the module, so each member carries its
  // prefix here, while the same leaves inside the whole document above have none.
  EXPECT_EQ(value, R"({"openconfig-interfaces:description":"to spine1","openconfig-interfaces:enabled":true,)"
                   R"("openconfig-interfaces:mtu":9000,"openconfig-interfaces:name":"Ethernet1",)"
                   R"("openconfig-interfaces:type":"iana-if-type:ethernetCsmacd"})");
  // The tree starts empty: the list entry and its key come from the path alone. Encoding the node
  // found at that path must give back the value it was written from.
  yang::DataTree written(model());
  ASSERT_EQ(decode(written, config, value), "");
  EXPECT_EQ(yang::EncodeJsonTree(written, *written.Find(gnmi::Path(), config).value()), value);
}

TEST_F(DataCatalogueTest, WhatUsersSetIsReadByTheCatalogue) {
  yang::DataTree tree(model());
  // With configOnly the decoder refuses state data. The oper-status check further down leaves it
  // out on purpose, since it has to get as far as the value.
  const yang::DataDecodeOptions config{.configOnly = true};
  gnmi::Path interfaceConfig = path({{"interfaces", {}}, {"interface", {{"name", "Ethernet1"}}}, {"config", {}}});
  // Member names may come without their module, unlike the identity in type, which is refused
  // below when its module is missing.
  EXPECT_EQ(decode(tree, interfaceConfig, R"({"name":"Ethernet1","type":"iana-if-type:ethernetCsmacd","mtu":1500})", config), "");
  // A path that ends at a leaf takes a bare JSON value, not an object.
  EXPECT_EQ(decode(tree, path({{"system", {}}, {"config", {}}, {"hostname", {}}}), R"("r1")", config), "");
  // DOWN is a valid oper-status, so the refusal is due to the place only, and the message names
  // the state container instead of the leaf.
  EXPECT_EQ(decode(tree, path({{"interfaces", {}}, {"interface", {{"name", "Ethernet1"}}}, {"state", {}}, {"oper-status", {}}}),
                   R"("DOWN")", config),
            "/interfaces/interface[name=Ethernet1]/state: state data, not configuration");
  // The message has to give the full spelling to write, not just say that the value is wrong.
  const std::string wrongType = decode(tree, interfaceConfig, R"({"type":"ethernetCsmacd"})");
  EXPECT_EQ(wrongType, "/interfaces/interface[name=Ethernet1]/config/type: \"ethernetCsmacd\" lacks its module: "
                       "write the identity as \"iana-if-type:ethernetCsmacd\" (type identityref)");
  const std::string unknown = decode(tree, interfaceConfig, R"({"type":"iana-if-type:warp"})");
  EXPECT_NE(unknown.find("(based on interface-type); allowed: iana-if-type:a12MppSwitch, "), std::string::npos);
  // The list of allowed identities is cut short and the rest counted. The number depends on how
  // many interface types the catalogue has, so a change of its models can change it.
  EXPECT_NE(unknown.find(" and 278 more"), std::string::npos);
  EXPECT_EQ(unknown.find("E_"), std::string::npos) << unknown;
  // Decoded with the default options, which let state data in, so the complaint is about the
  // value. This enumeration is short enough to be listed in full.
  const std::string status = decode(tree, path({{"interfaces", {}}, {"interface", {{"name", "Ethernet1"}}}, {"state", {}}}),
                                    R"({"oper-status":"SIDEWAYS"})");
  EXPECT_EQ(status, "/interfaces/interface[name=Ethernet1]/state/oper-status: \"SIDEWAYS\" is not a value of type "
                    "enumeration; allowed: UP, DOWN, TESTING, UNKNOWN, DORMANT, NOT_PRESENT, LOWER_LAYER_DOWN");
  // The space in "bad host" is what the pattern does not allow. Four backslashes in this literal
  // are two in the message.
  EXPECT_EQ(decode(tree, path({{"system", {}}, {"config", {}}}), R"({"hostname":"bad host"})"),
            "/system/config/hostname: \"bad host\" does not match the pattern \"^(((([a-zA-Z0-9_]([a-zA-Z0-9\\\\-_])"
            "{0,61})?[a-zA-Z0-9]\\\\.)*([a-zA-Z0-9_]([a-zA-Z0-9\\\\-_]){0,61})?[a-zA-Z0-9]\\\\.?)|\\\\.)$\" of type "
            "domain-name");
}

TEST_F(DataCatalogueTest, UpdatesWithPrefixAndOrigin) {
  yang::DataTree tree(model());
  // The prefix ends at the list entry and the update paths go on from there:
  // interface[name=Ethernet2] and config/mtu make one path.
  gnmi::Path prefix = path({{"interfaces", {}}, {"interface", {{"name", "Ethernet2"}}}});
  prefix.set_origin("openconfig");
  gnmi::Update update;
  *update.mutable_path() = path({{"config", {}}, {"mtu", {}}});
  update.mutable_val()->set_uint_val(9100);
  EXPECT_TRUE(yang::DecodeUpdate(tree, prefix, update, yang::DecodeMode::kMerge).empty());
  // In json_val the identity may lack its module, which decode refused in the test above; the
  // encoded tree below shows it completed to iana-if-type:ethernetCsmacd. Names with and without a
  // prefix may stand in the same object.
  update.mutable_val()->set_json_val(R"({"type":"ethernetCsmacd","openconfig-interfaces:description":"x"})");
  *update.mutable_path() = path({{"config", {}}});
  // This update writes to the whole config container, but in merge mode the mtu of 9100 set before
  // it must survive.
  EXPECT_TRUE(yang::DecodeUpdate(tree, prefix, update, yang::DecodeMode::kMerge).empty());
  // config has no name, because no update set it; the entry's own key comes from the prefix.
  EXPECT_EQ(yang::EncodeJsonTree(tree, tree.root()),
            R"({"openconfig-interfaces:interfaces":{"interface":[{"name":"Ethernet2","config":{"description":"x",)"
            R"("mtu":9100,"type":"iana-if-type:ethernetCsmacd"}}]}})");
  // The update was accepted a moment ago, so the origin alone can be the reason for the one
  // violation expected now.
  prefix.set_origin("vendor");
  const yang::Violations refused = yang::DecodeUpdate(tree, prefix, update, yang::DecodeMode::kMerge);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].reason, "the origin \"vendor\" is not the model's (\"\" or \"openconfig\")");
}

TEST_F(DataCatalogueTest, LeafrefsAcrossModules) {
  yang::DataTree tree(model());
  // Index 4 is the document for openconfig-acl, whose interface refers to the set MGMT that it
  // defines. Changing the order of kDocuments breaks this test.
  ASSERT_EQ(decode(tree, gnmi::Path(), kDocuments[4]), "");
  EXPECT_TRUE(yang::ValidateTree(tree).empty());
  gnmi::Path sets = path({{"acl", {}}, {"interfaces", {}}, {"interface", {{"id", "Management1"}}}, {"ingress-acl-sets", {}}});
  // Decoding accepts the unknown set name: whether a leafref's target exists is left to
  // ValidateTree. Merging adds the NOPE entry beside the one for MGMT.
  ASSERT_EQ(decode(tree, sets, R"({"ingress-acl-set":[{"set-name":"NOPE","type":"openconfig-acl:ACL_IPV4",)"
                               R"("config":{"set-name":"NOPE","type":"openconfig-acl:ACL_IPV4"}}]})"),
            "");
  const yang::Violations violations = yang::ValidateTree(tree);
  // The name NOPE stands both in the entry's key and in its config, yet it is reported once, for
  // the leaf in config. The MGMT entry, still in the tree, stays without complaint.
  ASSERT_EQ(violations.size(), 1u);
  // The path has to name the entry by both its keys, because the list is keyed by set-name and
  // type together.
  EXPECT_EQ(violations[0].Text(),
            "/acl/interfaces/interface[id=Management1]/ingress-acl-sets/ingress-acl-set[set-name=NOPE][type=openconfig-acl:"
            "ACL_IPV4]/config/set-name: no /acl/acl-sets/acl-set/config/name holds \"NOPE\", which the leafref names");
}

}  // namespace
