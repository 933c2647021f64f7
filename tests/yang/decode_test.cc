/*
 * Decodes JSON text into typed records against the fixture's schema tree and checks the resulting
 * fields or the exact error message. yang::Unmarshal takes the schema, the text, the record to
 * fill and a list of options, and returns an error that tests as false on success, so ASSERT_FALSE
 * here means the decoding worked. The tests cover values at their limits, merging into a filled
 * record, refused documents, skipped members, and the order of schema lookup and parsing.
 */
#include "platform/yang/decode.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/yang/fixture.h"

namespace {

using fixture::Device;

// An array because Unmarshal takes a list of options; the other calls pass an empty one.
constexpr yang::DecodeOption kIgnoreExtra[] = {yang::DecodeOption::IgnoreExtraFields};

TEST(Unmarshal, DecodesRfc7951IntoRecords) {
  Device root;
  // Qualified and bare member names are mixed on purpose: "test-if:state" stands beside "config",
  // and one subinterface has "test-if:index" where the other has "index". Both spellings must
  // reach the same field.
  const std::string json = R"({
    "test-if:interfaces": {
      "interface": [
        {"name": "eth0",
         "config": {"name": "eth0", "mtu": 1500, "enabled": true, "type": "test-if-types:ethernetCsmacd",
                    "offset": -2, "speed": "18446744073709551615", "delta": "-9223372036854775808"},
         "test-if:state": {"oper-status": "UP", "in-octets": "42"},
         "subinterfaces": {"subinterface": [{"index": 0, "config": {"index": 0}},
                                            {"test-if:index": 4094, "config": {"index": 4094}}]}},
        {"name": "eth1"}
      ]
    }
  })";
  ASSERT_FALSE(yang::Unmarshal(fixture::Tree(), json, root, {}));
  // The lines below dereference Interfaces, so the test has to stop here if it is null.
  ASSERT_NE(root.Interfaces, nullptr);
  ASSERT_EQ(root.Interfaces->Interface.size(), 2u);
  // This reference stays in use after the second Unmarshal below, so merging must update the
  // existing entry in place. Replacing the entry would leave eth0 dangling.
  const auto& eth0 = *root.Interfaces->Interface.Find("eth0");
  EXPECT_EQ(eth0.Name, "eth0");
  EXPECT_EQ(eth0.Config->Mtu, 1500);
  EXPECT_EQ(eth0.Config->Enabled, true);
  EXPECT_EQ(eth0.Config->Type, fixture::TestIf_InterfaceType_ethernetCsmacd);
  EXPECT_EQ(eth0.Config->Offset, -2);
  EXPECT_EQ(eth0.Config->Speed, UINT64_MAX);
  EXPECT_EQ(eth0.Config->Delta, INT64_MIN);
  EXPECT_EQ(eth0.State->OperStatus, fixture::TestIf_OperStatus_UP);
  EXPECT_EQ(eth0.State->InOctets, 42u);
  ASSERT_EQ(eth0.Subinterfaces->Subinterface.size(), 2u);
  // The key has the type of its leaf, so the lookup takes the number 4094 and not its text.
  EXPECT_EQ(eth0.Subinterfaces->Subinterface.Find(4094)->Index, 4094u);
  EXPECT_EQ(eth0.Subinterfaces->Subinterface.Find(0)->Config->Index, 0u);
  EXPECT_EQ(root.Interfaces->Interface.Find("eth1")->Name, "eth1");
  // A container missing from the JSON stays null and is not created empty.
  EXPECT_EQ(root.Interfaces->Interface.Find("eth1")->Config, nullptr);

  // Decoding again merges into the members already there.
  ASSERT_FALSE(yang::Unmarshal(fixture::Tree(), R"({"interfaces": {"interface": [{"name": "eth0", "config": {"mtu": 9000}}]}})",
                               root, {}));
  EXPECT_EQ(eth0.Config->Mtu, 9000);
  // The second document names just mtu, so enabled must keep its value from the first.
  EXPECT_EQ(eth0.Config->Enabled, true);
}

// Errors begin with the schema path, without list keys: the entry "e" appears as
// /interfaces/interface. Paths of refused leaves go down to the leaf, while an unknown member is
// reported at its container.
TEST(Unmarshal, RejectsWhatTheSchemaDoesNotAllow) {
  struct Case {
    const char* what;
    std::string json;
    std::string error;
  };
  const std::string config = "/interfaces/interface/config";
  // Wraps the given members in the config of one interface named "e", so a row shows just the part
  // that is wrong.
  auto inConfig = [](const std::string& members) {
    return R"({"interfaces": {"interface": [{"name": "e", "config": {)" + members + "}}]}}";
  };
  // 65536 is one past the largest uint16, 65535. The rows for speed and mtu mirror each other: a
  // 64-bit integer must be a string and a smaller one must be a number.
  const Case cases[] = {
      {"unknown member", inConfig(R"("colour": "red")"), config + ": no schema node for the JSON member \"colour\""},
      {"another module's member", inConfig(R"("other:mtu": 1)"), config + ": no schema node for the JSON member \"other:mtu\""},
      {"list entry without its key", R"({"interfaces": {"interface": [{"config": {}}]}})",
       "/interfaces/interface: a list entry lacks its key \"name\""},
      {"list as an object", R"({"interfaces": {"interface": {"name": "e"}}})",
       "/interfaces/interface: expected a JSON array of list entries"},
      {"container as a list", R"({"interfaces": [1]})", "/interfaces: expected a JSON object"},
      {"64-bit as a number", inConfig(R"("speed": 5)"),
       config + "/speed: expected a string holding an integer in JSON, got a number"},
      {"64-bit text not a number", inConfig(R"("speed": "5x")"), config + "/speed: \"5x\" is not a decimal uint64"},
      {"small integer as a string", inConfig(R"("mtu": "5")"), config + "/mtu: expected an integer in JSON, got a string"},
      {"integer out of range", inConfig(R"("mtu": 65536)"), config + "/mtu: 65536 is out of range for type uint16"},
      {"negative unsigned", inConfig(R"("mtu": -1)"), config + "/mtu: -1 is out of range for type uint16"},
      {"fraction", inConfig(R"("mtu": 1.5)"), config + "/mtu: expected an integer in JSON, got a number"},
      {"unknown identity", inConfig(R"("type": "test-if-types:bogus")"),
       config + "/type: \"test-if-types:bogus\" is not a value of E_TestIf_InterfaceType"},
      {"negative list key",
       R"({"interfaces": {"interface": [{"name": "e", "subinterfaces": {"subinterface": [{"index": -1}]}}]}})",
       "/interfaces/interface/subinterfaces/subinterface: key \"index\": -1 is out of range for type uint32"},
  };
  for (const Case& c : cases) {
    // A new record for each row, so nothing decoded before an earlier error carries over.
    Device root;
    EXPECT_EQ(yang::Unmarshal(fixture::Tree(), c.json, root, {}).message(), c.error) << c.what;
  }

  Device root;
  // The unknown member comes before mtu, so finding 68 below proves that decoding went on past it
  // instead of stopping quietly.
  EXPECT_FALSE(yang::Unmarshal(fixture::Tree(), inConfig(R"("colour": "red", "mtu": 68)"), root, kIgnoreExtra));
  EXPECT_EQ(root.Interfaces->Interface.Find("e")->Config->Mtu, 68);
}

TEST(Unmarshal, LooksUpTheSchemaFirstAndLeavesTheRecordOnParseErrors) {
  fixture::Stray stray;
  // The text is not JSON either, so getting the schema error shows that the lookup comes before
  // parsing.
  EXPECT_EQ(yang::Unmarshal(fixture::Tree(), "not json at all", stray, {}).message(),
            "could not find schema for type Stray");

  Device root;
  base::Error error = yang::Unmarshal(fixture::Tree(), R"({"interfaces": {"interface": [{"name": "e")", root, {});
  // The parser's own message comes through unchanged, with no path in front, since no schema node
  // had been reached.
  EXPECT_EQ(error.message(), simdjson::error_message(simdjson::TAPE_ERROR));
  // The cut-off text does name "interfaces", so a null here shows that nothing is written until
  // the whole text has parsed.
  EXPECT_EQ(root.Interfaces, nullptr);
}

}  // namespace
