/*
 * Checks the JSON encoder in two ways: by decoding its output and comparing records, and by
 * comparing its output with exact text. The generated arista records serve the round trips, with
 * sameRecord and sameList walking both trees through the field tables and reporting the path to
 * the first difference. arista::Init runs once before those tests, which then take the schema root
 * from the generated tree. The fixture records serve for exact text: member order, number forms,
 * escapes, replacement of invalid UTF-8, and module prefixes.
 */
#include "platform/yang/encode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "generated/arista/yang.h"
#include "platform/yang/decode.h"
#include "platform/yang/recordType.h"
#include "tests/yang/fixture.h"

namespace {

using Interface = arista::OpenconfigInterfaces_Interfaces_Interface;

// Whether two records hold the same values, walked through the library's field
// tables so that the check does not lean on the encoder.
bool sameRecord(const yang::GeneratedRecord& a, const yang::GeneratedRecord& b, std::string& where);

// Entries are compared in pairs by position, so two lists with the same entries in a different
// order count as different. Nested records go back to sameRecord, which makes the two functions
// recursive.
bool sameList(const yang::ListAccess& list, const yang::GeneratedRecord& a, const yang::GeneratedRecord& b,
              std::string& where) {
  // ForEach hands out entries one list at a time, so both sides are gathered first. The pointers
  // refer into a and b and are used just during this call.
  std::vector<std::pair<yang::ScalarValue, const yang::GeneratedRecord*>> left, right;
  list.ForEach(a, [&](const yang::ScalarValue& key, const yang::GeneratedRecord& m) { left.emplace_back(key, &m); });
  list.ForEach(b, [&](const yang::ScalarValue& key, const yang::GeneratedRecord& m) { right.emplace_back(key, &m); });
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    // The key is compared first. A differing key or size leaves where untouched, and the caller
    // then names the list field itself.
    if (left[i].first != right[i].first || !sameRecord(*left[i].second, *right[i].second, where)) return false;
  }
  return true;
}

// The table of a is used to read both records, so a and b must be of the same record type. The
// walk stops at the first difference.
bool sameRecord(const yang::GeneratedRecord& a, const yang::GeneratedRecord& b, std::string& where) {
  for (const yang::FieldInfo& field : a.recordType().fields()) {
    bool same = true;
    switch (field.form) {
      case yang::FieldForm::kContainer: {
        const yang::GeneratedRecord* left = field.container->Get(a);
        const yang::GeneratedRecord* right = field.container->Get(b);
        // A null container and an empty one are different. The first test fails if one side alone
        // is null, so the recursion is reached with both pointers set, and two nulls count as
        // equal.
        same = (left == nullptr) == (right == nullptr) && (left == nullptr || sameRecord(*left, *right, where));
        break;
      }
      case yang::FieldForm::kKeyedList:
        same = sameList(*field.list, a, b, where);
        break;
      case yang::FieldForm::kEnumeration:
        same = field.enumeration->Get(a) == field.enumeration->Get(b);
        break;
      case yang::FieldForm::kScalar:
        same = field.scalar->Get(a) == field.scalar->Get(b);
        break;
    }
    if (!same) {
      where = std::string(a.recordType().name()) + "." + std::string(field.name) + (where.empty() ? "" : " < ") + where;
      return false;
    }
  }
  return true;
}

class EncodeInterfaces : public testing::Test {
 protected:
  // GoogleTest runs this once before the first test of the class, so the schema tree and the
  // registry are ready for root() and for the cases that list enumeration values.
  static void SetUpTestSuite() { arista::Init(); }
  static const yang::SchemaNode& root() { return *arista::SchemaTree()->Find("Device"); }

  static std::string encode(const arista::Device& device, bool indent) {
    auto json = yang::EncodeJSON(device, root(), {.indent = indent});
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a string. A failed encode is recorded and the caller gets an empty
    // text.
    EXPECT_TRUE(json.ok()) << json.error().message();
    return json.ok() ? *json : "";
  }
  // Creates the container on first use, so a case can call this repeatedly to add interfaces to
  // one device.
  static Interface& add(arista::Device& device, const std::string& name) {
    if (!device.Interfaces) device.Interfaces = std::make_unique<arista::OpenconfigInterfaces_Interfaces>();
    // NewInterface gives a result holding a pointer: the first star opens the result, the second
    // reaches the record. The result is not checked, so callers here use a new name each time.
    return **device.Interfaces->NewInterface(name);
  }
};

// decode(encode(tree)) is the tree, in both forms, for the values at the edges.
TEST_F(EncodeInterfaces, DecodingTheTextGivesTheSameTree) {
  using State = arista::OpenconfigInterfaces_Interfaces_Interface_State;
  using Counters = arista::OpenconfigInterfaces_Interfaces_Interface_State_Counters;
  using Sub = arista::OpenconfigInterfaces_Interfaces_Interface_Subinterfaces;
  // Each function fills a new device and runs twice, once for compact and once for indented
  // output, so it must not depend on an earlier run.
  const std::vector<std::pair<std::string, std::function<void(arista::Device&)>>> cases = {
      {"empty root", [](arista::Device&) {}},
      {"empty interfaces container", [](arista::Device& d) {
         // A container without entries has to be written as {} and come back non-null; dropping it
         // would make sameRecord fail.
         d.Interfaces = std::make_unique<arista::OpenconfigInterfaces_Interfaces>();
       }},
      {"64-bit extremes", [](arista::Device& d) {
         Interface& i = add(d, "Ethernet1");
         i.State = std::make_unique<State>();
         // 2^64-1 is far beyond 2^53, up to which a double holds every integer, so the value
         // survives just if no step goes through floating point.
         i.State->LastChange = std::numeric_limits<uint64_t>::max();
         i.State->Counters = std::make_unique<Counters>();
         i.State->Counters->InOctets = std::numeric_limits<uint64_t>::max();
         i.State->Counters->OutOctets = 0;
         // One less than the maximum: as doubles the two values would round to the same number, so
         // a loss of precision shows here as well.
         i.State->Counters->LastClear = std::numeric_limits<uint64_t>::max() - 1;
         i.State->Ifindex = std::numeric_limits<uint32_t>::max();
         i.State->Mtu = std::numeric_limits<uint16_t>::max();
       }},
      {"every enumeration value", [](arista::Device& d) {
         // The values come from the registry, so one added there is tested without a change here.
         for (const auto& [value, row] : arista::EnumRegistry().at("E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus")) {
           // Each value gets an interface of its own, keyed by its name. The prefixes "oper-" and
           // "admin-" keep the two loops apart, since both enumerations have names such as UP.
           Interface& i = add(d, "oper-" + row.Name);
           i.State = std::make_unique<State>();
           i.State->OperStatus = static_cast<arista::E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus>(value);
         }
         for (const auto& [value, row] : arista::EnumRegistry().at("E_OpenconfigInterfaces_Interfaces_Interface_State_AdminStatus")) {
           Interface& i = add(d, "admin-" + row.Name);
           i.State = std::make_unique<State>();
           i.State->AdminStatus = static_cast<arista::E_OpenconfigInterfaces_Interfaces_Interface_State_AdminStatus>(value);
           Sub& subs = *(i.Subinterfaces = std::make_unique<Sub>());
           // The enumeration's number doubles as the subinterface index, which gives the entries
           // varied keys.
           auto& sub = **subs.NewSubinterface(static_cast<uint32_t>(value));
           sub.State = std::make_unique<arista::OpenconfigInterfaces_Interfaces_Interface_Subinterfaces_Subinterface_State>();
           sub.State->AdminStatus = i.State->AdminStatus;
         }
       }},
      {"unset versus empty", [](arista::Device& d) {
         Interface& unset = add(d, "unset");
         // The containers exist but hold nothing, in contrast to the next interface, whose fields
         // are set to values such as 0 and false.
         unset.Config = std::make_unique<arista::OpenconfigInterfaces_Interfaces_Interface_Config>();
         unset.Subinterfaces = std::make_unique<Sub>();
         Interface& empty = add(d, "");
         empty.Config = std::make_unique<arista::OpenconfigInterfaces_Interfaces_Interface_Config>();
         empty.Config->Description = "";
         // Zero and false are set values here. An encoder that skipped them as defaults would make
         // them come back unset.
         empty.Config->Mtu = 0;
         empty.Config->Enabled = false;
         empty.Config->LoopbackMode = true;
         Sub& subs = *(empty.Subinterfaces = std::make_unique<Sub>());
         (*subs.NewSubinterface(0))->Config =
             std::make_unique<arista::OpenconfigInterfaces_Interfaces_Interface_Subinterfaces_Subinterface_Config>();
         (void)subs.NewSubinterface(std::numeric_limits<uint32_t>::max());
       }},
      {"non-ASCII and control text", [](arista::Device& d) {
         // The list key itself holds a slash and multi-byte characters, so keys need the same care
         // as ordinary strings.
         Interface& i = add(d, "Ethernet1/1 — Ünïcødé 日本 🚀");
         i.Config = std::make_unique<arista::OpenconfigInterfaces_Interfaces_Interface_Config>();
         // The zero byte is added as a single char because building a string from a literal stops
         // at the first zero byte. The rest of the text follows it, so a decoder that cuts there
         // is caught.
         i.Config->Description = std::string("quote \" backslash \\ slash / tab \t line \n nul ") + '\0' +
                                 "\x01\x1f\x7f end";
         // This name differs from the list key on purpose: the two are separate leaves, and
         // neither may overwrite the other.
         i.Config->Name = "日本";
       }},
  };
  for (const auto& [name, fill] : cases) {
    for (const bool indent : {false, true}) {
      SCOPED_TRACE(name + (indent ? " (indented)" : " (compact)"));
      arista::Device original;
      fill(original);
      const std::string json = encode(original, indent);
      arista::Device decoded;
      // The comparison below makes sense just for a decoded record, so a failure ends the test and
      // prints the text that was refused.
      ASSERT_FALSE(arista::Unmarshal(json, decoded, {})) << json;
      std::string where;
      EXPECT_TRUE(sameRecord(original, decoded, where)) << where << "\n" << json;
      EXPECT_TRUE(sameRecord(decoded, original, where)) << where << "\n" << json;
    }
  }
}

// Documents in the encoder's own form come back byte for byte.
TEST_F(EncodeInterfaces, CanonicalDocumentsComeBackUnchanged) {
  // The documents fix the layout. An entry's key comes first, as "name" does before "config",
  // while inside config the same name takes its ordinary place at the end. Indented output uses
  // two blanks per level and keeps an empty container as {} on one line.
  const std::vector<std::pair<std::string, bool>> documents = {
      {"{}", false},
      {"{}", true},
      {R"({"openconfig-interfaces:interfaces":{}})", false},
      {R"({"openconfig-interfaces:interfaces":{"interface":[{"name":"Ethernet1","config":{"description":"uplink \"A\"\\\u0001\n","enabled":true,"loopback-mode":false,"mtu":9216,"name":"Ethernet1"},"hold-time":{"config":{"down":0,"up":4294967295}},"state":{"admin-status":"UP","counters":{"in-octets":"18446744073709551615","out-octets":"0"},"ifindex":1,"last-change":"1700000000000000000","oper-status":"LOWER_LAYER_DOWN"},"subinterfaces":{"subinterface":[{"index":0,"config":{"index":0}},{"index":7,"state":{"admin-status":"TESTING","description":"ü"}}]}},{"name":"Ethernet2","state":{"counters":{}}}]}})",
       false},
      {R"({
  "openconfig-interfaces:interfaces": {
    "interface": [
      {
        "name": "Ethernet1",
        "config": {
          "description": "",
          "mtu": 1500
        },
        "subinterfaces": {
          "subinterface": [
            {
              "index": 4294967295
            }
          ]
        }
      },
      {
        "name": "Management1",
        "state": {}
      }
    ]
  }
})",
       true},
  };
  for (const auto& [document, indent] : documents) {
    SCOPED_TRACE(document);
    arista::Device device;
    // The document is both the input and the expected output, so a member lost in decoding shows
    // up below as a missing piece of text.
    ASSERT_FALSE(arista::Unmarshal(document, device, {}));
    EXPECT_EQ(encode(device, indent), document);
  }
}

// A value that the registry cannot name fails rather than being dropped.
TEST_F(EncodeInterfaces, UnnamedEnumerationValueFails) {
  arista::Device device;
  Interface& i = add(device, "Ethernet1");
  i.State = std::make_unique<arista::OpenconfigInterfaces_Interfaces_Interface_State>();
  // The cast puts in the number 1, which the registry has no name for; decoding could not produce
  // such a record.
  i.State->OperStatus = static_cast<arista::E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus>(1);
  // Called directly and not through encode(), which would report the expected failure as a failed
  // test.
  auto json = yang::EncodeJSON(device, root());
  ASSERT_FALSE(json.ok());
  EXPECT_EQ(json.error().message(),
            "/interfaces/interface/state/oper-status: 1 is not a value of "
            "E_OpenconfigInterfaces_Interfaces_Interface_State_OperStatus");
  EXPECT_EQ(json.error().code(), base::Code::kInvalidArgument);
}

// The fixture model: schema order differing from field order, signed and
// 64-bit integers, identities, string escapes.
TEST(EncodeFixture, SchemaOrderNumbersIdentitiesAndEscapes) {
  // Config is filled in a different order from the expected text, which runs mtu, description,
  // type, offset, speed, delta.
  fixture::Device device;
  device.Interfaces = std::make_unique<fixture::TestIf_Interfaces>();
  auto& eth = *device.Interfaces->Interface.Emplace("eth0").first;
  eth.Config = std::make_unique<fixture::TestIf_Interfaces_Interface_Config>();
  eth.Config->Delta = std::numeric_limits<int64_t>::min();
  eth.Config->Offset = -10;
  eth.Config->Speed = 0;
  eth.Config->Type = fixture::TestIf_InterfaceType_ethernetCsmacd;
  eth.Config->Description = std::string("\b\f\n\r\t\x0b\x1f ok\xff\xc3(\xe2\x82\xac");
  eth.Config->Mtu = 1500;
  eth.State = std::make_unique<fixture::TestIf_Interfaces_Interface_State>();
  eth.State->OperStatus = fixture::TestIf_OperStatus_DOWN;
  eth.State->InOctets = std::numeric_limits<uint64_t>::max();
  auto json = yang::EncodeJSON(device, *fixture::Tree().Find("Device"));
  ASSERT_TRUE(json.ok()) << json.error().message();
  // The interface has no Name: its key member comes from the map key.
  EXPECT_EQ(*json,
            R"({"test-if:interfaces":{"interface":[{"name":"eth0","config":{"mtu":1500,)"
            R"("description":"\b\f\n\r\t\u000b\u001f ok)" "\xEF\xBF\xBD\xEF\xBF\xBD(\xE2\x82\xAC"
            R"(","type":"test-if-types:ethernetCsmacd","offset":-10,"speed":"0","delta":"-9223372036854775808"},)"
            R"("state":{"oper-status":"DOWN","in-octets":"18446744073709551615"}}]}})");
}

// A record encoded on its own qualifies all its members; a tree qualifies a
// member where its module differs from its parent's.
namespace mixed {
// Takes the name of a fixture record so that the fixture's schema fits it, but puts its two fields
// in different modules: in-octets in test-if and oper-status in ext.
struct MixedState final : fixture::Record<MixedState> {
  std::optional<uint64_t> InOctets;
  fixture::E_TestIf_OperStatus OperStatus{};
  static const yang::RecordType& Table() {
    // Built on the first call and shared by later ones, since a static local is initialised once.
    // InOctets stands first here, yet the expected text has oper-status first, so the order comes
    // from the schema and not from this table.
    static const yang::RecordType kType = yang::MakeRecordType<MixedState>(
        "TestIf_Interfaces_Interface_State", {yang::Field("InOctets", "in-octets", "test-if", &MixedState::InOctets),
                                              yang::Field("OperStatus", "oper-status", "ext", &MixedState::OperStatus)});
    return kType;
  }
};
// Both members are in ext, so below an ext parent neither gets a prefix.
struct MixedInterface final : fixture::Record<MixedInterface> {
  std::optional<std::string> Name;
  std::unique_ptr<MixedState> State;
  static const yang::RecordType& Table() {
    static const yang::RecordType kType = yang::MakeRecordType<MixedInterface>(
        "TestIf_Interfaces_Interface", {yang::Field("Name", "name", "ext", &MixedInterface::Name),
                                        yang::Field("State", "state", "ext", &MixedInterface::State)});
    return kType;
  }
};
// The record handed to the encoder. Its list has no parent in the text, so the member appears as
// "ext:interface".
struct Interfaces final : fixture::Record<Interfaces> {
  yang::KeyedList<std::string, MixedInterface> Interface;
  static const yang::RecordType& Table() {
    static const yang::RecordType kType = yang::MakeRecordType<Interfaces>(
        "TestIf_Interfaces", {yang::Field("Interface", "interface", "ext", &Interfaces::Interface)});
    return kType;
  }
};
}  // namespace mixed

// The prefixes follow from each member and its parent: name, state and oper-status are ext inside
// ext and stay bare, while in-octets is test-if inside ext and is written as "test-if:in-octets".
TEST(EncodeFixture, QualifiesWhereTheModuleChanges) {
  mixed::Interfaces interfaces;
  auto& eth = *interfaces.Interface.Emplace("eth0").first;
  eth.Name = "eth0";
  eth.State = std::make_unique<mixed::MixedState>();
  eth.State->InOctets = 5;
  eth.State->OperStatus = fixture::TestIf_OperStatus_UP;
  // The schema node must match the record being encoded, so the search is for TestIf_Interfaces
  // and not for the Device root.
  const yang::SchemaNode& node = *fixture::Tree().Find("TestIf_Interfaces");
  auto json = yang::EncodeJSON(interfaces, node);
  ASSERT_TRUE(json.ok()) << json.error().message();
  EXPECT_EQ(*json,
            R"({"ext:interface":[{"name":"eth0","state":{"oper-status":"UP","test-if:in-octets":"5"}}]})");
  mixed::Interfaces decoded;
  // The parsed document lives in the parser's memory, so the parser must stay alive while Decode
  // reads it.
  simdjson::dom::parser parser;
  // Decodes from a parsed element, where the other tests pass text. The bare and prefixed names
  // must both lead back to their fields.
  ASSERT_FALSE(yang::Decode(node, parser.parse(*json).value(), decoded, {}));
  std::string where;
  EXPECT_TRUE(sameRecord(interfaces, decoded, where)) << where;
}

}  // namespace
