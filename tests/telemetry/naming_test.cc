// How updates are named on the way out: subject tokens, series names and
// labels, counters by their schema type, values read as numbers.
#include <gtest/gtest.h>

#include "generated/openconfig/yang.h"
#include "telemetry/leafSchema.h"
#include "telemetry/leafValue.h"
#include "telemetry/seriesName.h"
#include "telemetry/subject.h"
#include "tests/support/pathOf.h"

namespace telemetrytest {
namespace {

// The result points into path and owns nothing, so the path must outlive it and stay unchanged.
// The tests keep it in a local variable for that reason.
std::vector<const gnmi::PathElem*> elems(const gnmi::Path& path) {
  std::vector<const gnmi::PathElem*> out;
  for (const gnmi::PathElem& elem : path.elem()) out.push_back(&elem);
  return out;
}

// The dot separates tokens, * and > are wildcards and white space ends a subject, so each becomes
// a percent sign and two hex digits. The percent sign is escaped as well, or the text %2E would
// look the same as an escaped dot.
TEST(SubjectToken, EscapesWhatNatsGivesAMeaningTo) {
  // Escaping works on bytes, not characters: an é in UTF-8 is two bytes and becomes %C3%A9. An
  // empty text can't be an empty token, so it becomes a lone %, which no other text yields because
  // every other % is followed by two digits.
  const std::pair<std::string, std::string> cases[] = {
      {"Ethernet1", "Ethernet1"},           {"in-octets", "in-octets"},
      {"oc-if:interfaces", "oc-if:interfaces"}, {"10.0.0.1", "10%2E0%2E0%2E1"},
      {"a*b>c", "a%2Ab%3Ec"},               {"two words\ttab", "two%20words%09tab"},
      {"100%", "100%25"},                   {"", "%"},
      {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"}, {"Ethernet1/1", "Ethernet1/1"},
  };
  for (const auto& [text, token] : cases) EXPECT_EQ(telemetry::SubjectToken(text), token) << text;
}

TEST(Subject, KeysFollowTheirElementInNameOrder) {
  gnmi::Path path = testsupport::PathOf({{"openconfig-network-instance:network-instances"},
                                         {"network-instance", {{"name", "default"}}},
                                         {"protocols"},
                                         {"protocol", {{"name", "BGP"}, {"identifier", "BGP"}}},
                                         {"bgp"}});
  // The dot in r1.lab is escaped so that the target stays one token. Module prefixes are dropped
  // from element names here, though SubjectToken itself keeps them.
  EXPECT_EQ(telemetry::Subject("gnmi", "r1.lab", elems(path)),
            "gnmi.r1%2Elab.network-instances.network-instance.default.protocols.protocol.BGP.BGP.bgp");
}

// Key values go into labels and stay out of the metric, so all interfaces share one metric name.
// The schema path keeps its hyphens, while the metric turns them into underscores.
TEST(NameSeries, MetricFromTheSchemaPathLabelsFromKeys) {
  gnmi::Path path = testsupport::PathOf({{"interfaces"},
                                         {"interface", {{"name", "Ethernet1"}}},
                                         {"subinterfaces"},
                                         {"subinterface", {{"index", "0"}}},
                                         {"ipv4"},
                                         {"addresses"},
                                         {"address", {{"ip", "10.0.0.1"}}},
                                         {"config"},
                                         {"prefix-length"}});
  telemetry::SeriesName name = telemetry::NameSeries("r1", elems(path));
  EXPECT_EQ(name.metric, "interfaces_interface_subinterfaces_subinterface_ipv4_addresses_address_config_prefix_length");
  EXPECT_EQ(name.schemaPath, "/interfaces/interface/subinterfaces/subinterface/ipv4/addresses/address/config/prefix-length");
  const prometheus::Labels expected = {{"target", "r1"}, {"name", "Ethernet1"}, {"index", "0"}, {"ip", "10.0.0.1"}};
  EXPECT_EQ(name.labels, expected);
}

// The first list with a key called name keeps the plain label; the next, protocol, gets
// protocol_name. The label target is taken from the start by the device itself, so a key of that
// name becomes table_target.
TEST(NameSeries, ATakenLabelIsNamedByItsList) {
  gnmi::Path path = testsupport::PathOf({{"network-instances"},
                                         {"network-instance", {{"name", "vrf1"}}},
                                         {"protocols"},
                                         {"protocol", {{"name", "BGP"}}},
                                         {"table", {{"target", "x"}}}});
  telemetry::SeriesName name = telemetry::NameSeries("r1", elems(path));
  const prometheus::Labels expected = {
      {"target", "r1"}, {"name", "vrf1"}, {"protocol_name", "BGP"}, {"table_target", "x"}};
  EXPECT_EQ(name.labels, expected);
  // A Prometheus name can't start with a digit, hence the underscore in front.
  EXPECT_EQ(telemetry::PrometheusName("9lives"), "_9lives");
  EXPECT_EQ(telemetry::PrometheusName("a.b/c"), "a_b_c");
}

TEST(LeafSchema, CountersByTheirTypeInTheCatalogue) {
  // The catalogue has to be initialised before SchemaTree is used.
  openconfig::Init();
  const yang::SchemaNode& root = openconfig::SchemaTree()->Root();
  struct Case {
    std::vector<testsupport::Elem> path;
    bool found, counter;
  };
  // The lookup goes by element names alone: it works with or without list keys and with a module
  // prefix. The leaves mtu and last-change are found but are no counters, so being a leaf of an
  // interface's state isn't enough.
  const Case cases[] = {
      {{{"interfaces"}, {"interface", {{"name", "e"}}}, {"state"}, {"counters"}, {"in-octets"}}, true, true},
      {{{"interfaces"}, {"interface"}, {"state"}, {"counters"}, {"in-discards"}}, true, true},
      {{{"openconfig-interfaces:interfaces"}, {"interface"}, {"state"}, {"mtu"}}, true, false},
      {{{"interfaces"}, {"interface"}, {"state"}, {"last-change"}}, true, false},
      {{{"interfaces"}, {"interface"}, {"state"}, {"no-such-leaf"}}, false, false},
  };
  for (const Case& c : cases) {
    gnmi::Path path = testsupport::PathOf(c.path);
    const yang::SchemaNode* leaf = telemetry::FindSchemaNode(root, elems(path));
    // Stops the test on a wrong lookup; a null that was expected is skipped below instead of being
    // dereferenced.
    ASSERT_EQ(leaf != nullptr, c.found) << c.path.back().name;
    if (leaf != nullptr) {
      EXPECT_EQ(telemetry::IsCounter(*leaf), c.counter) << c.path.back().name;
    }
  }
}

TEST(LeafValue, NumbersInEveryEncoding) {
  // The same text can go into either JSON field, chosen by ietf.
  auto json = [](const std::string& text, bool ietf) {
    gnmi::TypedValue value;
    ietf ? value.set_json_ietf_val(text) : value.set_json_val(text);
    return value;
  };
  gnmi::TypedValue decimal, floating, flag, text;
  // A decimal is its digits divided by ten to the power of the precision: 314 with precision 2 is
  // 3.14.
  decimal.mutable_decimal_val()->set_digits(314);
  decimal.mutable_decimal_val()->set_precision(2);
  // One half is exact in binary, so widening the float to a double can't change it and the exact
  // comparison holds.
  floating.set_float_val(0.5f);
  flag.set_bool_val(false);
  text.set_string_val("12");
  // IETF JSON writes 64-bit integers as strings, so a quoted number counts as a number there,
  // unlike in string_val. The largest one exceeds a double's 53 bits of precision and is rounded
  // to 2 to the power of 64, just as the literal beside it is.
  const std::pair<gnmi::TypedValue, std::optional<double>> cases[] = {
      {decimal, 3.14},
      {floating, 0.5},
      {flag, 0.0},
      {text, std::nullopt},  // a string is no number, whatever it holds
      {json("\"18446744073709551615\"", true), 18446744073709551615.0},
      {json(" 42\n", false), 42.0},
      {json("true", true), 1.0},
      {json("\"UP\"", true), std::nullopt},
      {json("{\"a\":1}", true), std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(telemetry::NumericValue(value), expected) << value.ShortDebugString();
  }
  EXPECT_EQ(telemetry::TextValue(json("\"UP\"", true)), "UP");
  // A JSON string comes back without its quotes, but one holding an escape gives no text at all
  // rather than a half-decoded one.
  EXPECT_EQ(telemetry::TextValue(json("\"a\\\"b\"", true)), std::nullopt);
}

}  // namespace
}  // namespace telemetrytest
