/*
 * Exercises yang::SetNode against an in-memory Device, checking both the data it stores and the
 * error code and text it returns. Small helpers build gNMI paths and typed values, and a wrapper
 * passes them to SetNode with the schema root from the fixture. Tests then walk the resulting
 * Interfaces tree through its pointers and keyed lists, or compare messages exactly, so a change
 * of wording in SetNode breaks them. Two error codes are kept apart: kNotFound for paths that
 * match no node, and kInvalidArgument for malformed keys or unsuitable values.
 */
#include "platform/yang/setNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pathOf.h"
#include "tests/yang/fixture.h"

namespace {

using fixture::Device;
using testsupport::PathOf;
using yang::SetNodeOption;

// Spans over these arrays do not own their elements. Static storage keeps the arrays valid for the
// default argument of set and for the table-driven tests.
constexpr SetNodeOption kBoth[] = {SetNodeOption::CreateMissingNodes, SetNodeOption::TolerateJsonDeviations};
constexpr SetNodeOption kCreate[] = {SetNodeOption::CreateMissingNodes};

// The interface key is fixed to eth0, so tests that look up the result must search for that
// member.
gnmi::Path configLeaf(const std::string& leaf) {
  return PathOf({{"interfaces", {}}, {"interface", {{"name", "eth0"}}}, {"config", {}}, {leaf, {}}});
}

gnmi::TypedValue text(const std::string& s) {
  gnmi::TypedValue v;
  v.set_string_val(s);
  return v;
}
// Signed and unsigned helpers stay separate because the same number is judged by the field that
// carries it: 1500 as int_val and 1500 as uint_val get different answers from a uint16 leaf when
// only CreateMissingNodes is given.
gnmi::TypedValue signedInt(int64_t n) {
  gnmi::TypedValue v;
  v.set_int_val(n);
  return v;
}
gnmi::TypedValue unsignedInt(uint64_t n) {
  gnmi::TypedValue v;
  v.set_uint_val(n);
  return v;
}
gnmi::TypedValue flag(bool b) {
  gnmi::TypedValue v;
  v.set_bool_val(b);
  return v;
}
// The flag chooses which field carries the text, json_ietf_val or json_val; the text itself is
// passed on unchanged, so malformed JSON can be sent too.
gnmi::TypedValue json(const std::string& s, bool ietf = true) {
  gnmi::TypedValue v;
  if (ietf) v.set_json_ietf_val(s);
  else v.set_json_val(s);
  return v;
}

// Taking the value by reference means a null value cannot be expressed here; tests that need one,
// or that want no options, call yang::SetNode directly.
base::Error set(Device& root, const gnmi::Path& p, const gnmi::TypedValue& v,
                std::span<const SetNodeOption> options = kBoth) {
  return yang::SetNode(fixture::Tree().Root(), root, p, &v, options);
}

// The path ends at the list's own key leaf, so callers send a value equal to the name used as the
// key.
gnmi::Path probePath(const std::string& name) {
  return PathOf({{"interfaces", {}}, {"interface", {{"name", name}}}, {"name", {}}});
}

TEST(SetNode, StoresTheProbesAnswerCreatingTheWay) {
  Device root;
  ASSERT_FALSE(set(root, probePath("eth0"), text("eth0")));
  // ASSERT rather than EXPECT, because the following lines dereference this pointer and a failure
  // must end the test first.
  ASSERT_NE(root.Interfaces, nullptr);
  ASSERT_EQ(root.Interfaces->Interface.size(), 1u);
  const auto& member = *root.Interfaces->Interface.Find("eth0");
  EXPECT_EQ(member.Name, "eth0");
  // Creating the way to a leaf must not fill in sibling containers; they stay null until a path or
  // JSON reaches them.
  EXPECT_EQ(member.Config, nullptr);
  EXPECT_EQ(member.State, nullptr);
  EXPECT_EQ(member.Subinterfaces, nullptr);

  ASSERT_FALSE(set(root, probePath("eth1"), text("eth1")));
  // The repeated request must find the existing eth1 member instead of adding a second one, so the
  // size below is 2, not 3.
  ASSERT_FALSE(set(root, probePath("eth1"), text("eth1")));
  EXPECT_EQ(root.Interfaces->Interface.size(), 2u);
  EXPECT_EQ(root.Interfaces->Interface.Find("eth1")->Name, "eth1");

  // A "module:" prefix naming the field's module is accepted.
  gnmi::Path qualified = PathOf({{"test-if:interfaces", {}}, {"test-if:interface", {{"name", "eth2"}}}, {"name", {}}});
  ASSERT_FALSE(set(root, qualified, text("eth2")));
  EXPECT_EQ(root.Interfaces->Interface.Find("eth2")->Name, "eth2");
}

TEST(SetNode, NewMembersTakeTheirKeyFromThePath) {
  Device root;
  // Only the config leaf is set; the member's own key field comes from the path.
  ASSERT_FALSE(set(root, configLeaf("mtu"), unsignedInt(1500)));
  // This reference is used again after the next set, which addresses the same eth0 member and so
  // adds no entry to the Interface list.
  const auto& member = *root.Interfaces->Interface.Find("eth0");
  EXPECT_EQ(member.Name, "eth0");
  EXPECT_EQ(member.Config->Mtu, 1500);

  gnmi::Path sub = PathOf({{"interfaces", {}},
                           {"interface", {{"name", "eth0"}}},
                           {"subinterfaces", {}},
                           {"subinterface", {{"index", "7"}}},
                           {"config", {}},
                           {"index", {}}});
  ASSERT_FALSE(set(root, sub, unsignedInt(7)));
  // The path carries the key as the text "7", while the lookup uses the integer 7, so this also
  // shows that the key was converted to the list's key type.
  const auto& subinterface = *member.Subinterfaces->Subinterface.Find(7);
  EXPECT_EQ(subinterface.Index, 7u);
  EXPECT_EQ(subinterface.Config->Index, 7u);
}

TEST(SetNode, ChecksValueKindsAndRanges) {
  using Config = fixture::TestIf_Interfaces_Interface_Config;
  struct Case {
    std::string leaf;
    gnmi::TypedValue value;
    bool tolerant;
    std::string error;  // empty: stored, and stored() holds
    // Lambdas without captures convert to this plain function pointer. Rows that expect an error
    // leave it null, which is how the loop tells the two kinds of row apart.
    bool (*stored)(const Config&) = nullptr;
  };
  // Error paths hold element names without key values, so eth0 does not appear in this prefix.
  const std::string at = "/interfaces/interface/config/";
  // Several rows sit on a type's limit or one step past it: 65536 is one above the uint16 maximum
  // of 65535, while int8 takes -128 and refuses 128. The tolerant flag lets a signed 1500 into a
  // uint16 leaf, yet range checks still apply to -1, and text for an integer or an unsigned value
  // for int8 is still refused.
  const Case cases[] = {
      {"mtu", unsignedInt(1500), false, "", [](const Config& c) { return c.Mtu == 1500; }},
      {"mtu", signedInt(1500), false, at + "mtu: type uint16 does not take signed integer values"},
      {"mtu", signedInt(1500), true, "", [](const Config& c) { return c.Mtu == 1500; }},
      {"mtu", signedInt(-1), true, at + "mtu: -1 is out of range for type uint16"},
      {"mtu", unsignedInt(65536), true, at + "mtu: 65536 is out of range for type uint16"},
      {"mtu", text("1500"), true, at + "mtu: type uint16 does not take text values"},
      {"speed", unsignedInt(UINT64_MAX), false, "", [](const Config& c) { return c.Speed == UINT64_MAX; }},
      {"delta", signedInt(INT64_MIN), false, "", [](const Config& c) { return c.Delta == INT64_MIN; }},
      {"offset", signedInt(-128), false, "", [](const Config& c) { return c.Offset == -128; }},
      {"offset", signedInt(128), false, at + "offset: 128 is out of range for type int8"},
      {"offset", unsignedInt(1), true, at + "offset: type int8 does not take unsigned integer values"},
      {"enabled", flag(false), false, "", [](const Config& c) { return c.Enabled == false; }},
      {"enabled", text("false"), false, at + "enabled: type bool does not take text values"},
      {"description", text("uplink"), false, "", [](const Config& c) { return c.Description == "uplink"; }},
      {"description", flag(true), false, at + "description: type string does not take boolean values"},
      {"type", text("test-if-types:softwareLoopback"), false, "",
       [](const Config& c) { return c.Type == fixture::TestIf_InterfaceType_softwareLoopback; }},
      // Prefixes are removed on both sides before names are compared.
      {"type", text("other:ethernetCsmacd"), false, "",
       [](const Config& c) { return c.Type == fixture::TestIf_InterfaceType_ethernetCsmacd; }},
      {"type", text("bogus"), false, at + "type: \"bogus\" is not a value of E_TestIf_InterfaceType"},
      {"type", unsignedInt(1), true, at + "type: type enumeration does not take unsigned integer values"},
      {"mtu", gnmi::TypedValue(), true, at + "mtu: a leaf does not take empty"},
  };
  for (const Case& c : cases) {
    // A fresh tree for each row keeps a value stored by an earlier row from satisfying a later
    // check.
    Device root;
    // Both arms of the conditional are turned into spans explicitly; the arrays have different
    // lengths and would otherwise decay to pointers, losing their sizes.
    base::Error error = set(root, configLeaf(c.leaf), c.value,
                            c.tolerant ? std::span<const SetNodeOption>(kBoth) : std::span<const SetNodeOption>(kCreate));
    EXPECT_EQ(error.message(), c.error) << c.leaf << " " << c.value.ShortDebugString();
    // The error test guards the dereferences below, since after a failed set the member or its
    // Config may not exist.
    if (c.stored != nullptr && !error) {
      EXPECT_TRUE(c.stored(*root.Interfaces->Interface.Find("eth0")->Config)) << c.leaf << " " << c.value.ShortDebugString();
    } else {
      // A row that expects an error but succeeds also lands here, because its stored pointer is
      // null, and then fails on the code as well as on the message.
      EXPECT_EQ(error.code(), base::Code::kInvalidArgument) << c.leaf;
    }
  }
}

TEST(SetNode, ReportsPathsThatNameNoNode) {
  // The set helper allows creation by default, so these show that CreateMissingNodes does not help
  // when a name is unknown, a module prefix does not match, or the path continues below a leaf.
  const gnmi::Path cases[] = {
      PathOf({{"interfaces", {}}, {"nothing", {}}}),
      PathOf({{"other-module:interfaces", {}}}),
      PathOf({{"interfaces", {}}, {"interface", {{"name", "eth0"}}}, {"name", {}}, {"below", {}}}),
      PathOf({{"interfaces", {}}, {"interface", {{"name", "eth0"}}}, {"config", {}}, {"extra", {}}}),
  };
  for (const gnmi::Path& p : cases) {
    Device root;
    base::Error error = set(root, p, text("x"));
    EXPECT_EQ(error.code(), base::Code::kNotFound) << p.ShortDebugString();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the message depends on the path.
    EXPECT_EQ(error.message().rfind("unable to find any nodes for the given path ", 0), 0u) << error.message();
  }

  // Without CreateMissingNodes nothing is made, so a new member is not found.
  Device root;
  gnmi::Path missing = probePath("eth9");
  // The origin is set so that the message checked below proves the whole path is printed, not just
  // its elements.
  missing.set_origin("openconfig");
  const gnmi::TypedValue value = text("eth9");
  base::Error error = yang::SetNode(fixture::Tree().Root(), root, missing, &value, {});
  EXPECT_EQ(error.code(), base::Code::kNotFound);
  EXPECT_EQ(error.message(),
            "unable to find any nodes for the given path origin:\"openconfig\" elem:{name:\"interfaces\"} "
            "elem:{name:\"interface\" key:{key:\"name\" value:\"eth9\"}} elem:{name:\"name\"}");
  // The failed request must leave the tree untouched, without even the outermost container.
  EXPECT_EQ(root.Interfaces, nullptr);
}

TEST(SetNode, RejectsMalformedRequests) {
  struct Case {
    const char* what;
    gnmi::Path path;
    std::string error;
  };
  // Two rows separate bad key syntax from bad key range: "x" is not a decimal number at all, while
  // 4294967296 parses but is one above the uint32 maximum of 4294967295.
  const Case cases[] = {
      {"keys on a container", PathOf({{"interfaces", {{"name", "x"}}}}),
       "/interfaces: the path gives keys for an element that is not a list"},
      {"missing key", PathOf({{"interfaces", {}}, {"interface", {}}, {"name", {}}}),
       "/interfaces/interface: the path gives no value for the key \"name\""},
      {"unknown key", PathOf({{"interfaces", {}}, {"interface", {{"id", "1"}}}, {"name", {}}}),
       "/interfaces/interface: the list has no key \"id\""},
      {"text key on an integer list",
       PathOf({{"interfaces", {}},
               {"interface", {{"name", "e"}}},
               {"subinterfaces", {}},
               {"subinterface", {{"index", "x"}}}}),
       "/interfaces/interface/subinterfaces/subinterface: key \"index\": \"x\" is not a decimal uint32"},
      {"integer key out of range",
       PathOf({{"interfaces", {}},
               {"interface", {{"name", "e"}}},
               {"subinterfaces", {}},
               {"subinterface", {{"index", "4294967296"}}}}),
       "/interfaces/interface/subinterfaces/subinterface: key \"index\": 4294967296 is out of range for type uint32"},
      {"scalar at a container", PathOf({{"interfaces", {}}, {"interface", {{"name", "e"}}}, {"config", {}}}),
       "/interfaces/interface/config: a directory takes JSON, not string_val"},
  };
  for (const Case& c : cases) {
    Device root;
    // The same text value serves each row; only the container row's message depends on its kind,
    // naming string_val.
    base::Error error = set(root, c.path, text("x"));
    EXPECT_EQ(error.message(), c.error) << c.what;
    EXPECT_EQ(error.code(), base::Code::kInvalidArgument) << c.what;
  }

  Device root;
  base::Error absent = yang::SetNode(fixture::Tree().Root(), root, probePath("e"), nullptr, kBoth);
  EXPECT_EQ(absent.message(),
            "no value to store at path elem:{name:\"interfaces\"} elem:{name:\"interface\" key:{key:\"name\" "
            "value:\"e\"}} elem:{name:\"name\"}");
  // A null value is refused before anything is created, even though the options allow creation.
  EXPECT_EQ(root.Interfaces, nullptr);
}

TEST(SetNode, DecodesJsonIntoTheNodeThePathNames) {
  Device root;
  // Into a container.
  ASSERT_FALSE(set(root, PathOf({{"interfaces", {}}, {"interface", {{"name", "eth0"}}}, {"config", {}}}),
                   json(R"({"test-if:mtu": 9000, "description": "core", "speed": "40000000000"})")));
  const auto& config = *root.Interfaces->Interface.Find("eth0")->Config;
  EXPECT_EQ(config.Mtu, 9000);
  EXPECT_EQ(config.Description, "core");
  // 40000000000 does not fit in 32 bits, and it arrives quoted because the IETF JSON encoding
  // writes 64-bit integers as strings.
  EXPECT_EQ(config.Speed, 40000000000u);

  // Into a list member, in the older JSON encoding.
  ASSERT_FALSE(set(root, PathOf({{"interfaces", {}}, {"interface", {{"name", "eth1"}}}}),
                   json(R"({"name": "eth1", "state": {"oper-status": "DOWN", "in-octets": "12"}})", false)));
  const auto& state = *root.Interfaces->Interface.Find("eth1")->State;
  EXPECT_EQ(state.OperStatus, fixture::TestIf_OperStatus_DOWN);
  EXPECT_EQ(state.InOctets, 12u);

  // Into a leaf, and into the root.
  ASSERT_FALSE(set(root, configLeaf("offset"), json("-3")));
  EXPECT_EQ(root.Interfaces->Interface.Find("eth0")->Config->Offset, -3);
  // An empty path addresses the root itself, so the JSON starts at the top-level container.
  ASSERT_FALSE(set(root, PathOf({}), json(R"({"test-if:interfaces": {"interface": [{"name": "eth2"}]}})")));
  // Writing at the root merges into the list: eth0 and eth1 from the earlier steps remain and eth2
  // joins them, giving 3.
  EXPECT_EQ(root.Interfaces->Interface.size(), 3u);

  // Quoted numbers are accepted for the 64-bit speed leaf above but not for the 16-bit mtu, even
  // with TolerateJsonDeviations given.
  EXPECT_EQ(set(root, configLeaf("mtu"), json(R"("9000")")).message(),
            "/interfaces/interface/config/mtu: expected an integer in JSON, got a string");
  // Only the path part is checked for the truncated JSON, which leaves the wording of the parse
  // error free to change.
  EXPECT_NE(set(root, configLeaf("mtu"), json("{")).message().find("/interfaces/interface/config/mtu: "),
            std::string::npos);
}

}  // namespace
