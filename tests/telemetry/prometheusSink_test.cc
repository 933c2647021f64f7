// The Prometheus output as Prometheus itself sees it: a real server scrapes
// the endpoint, and its query API answers with what the sink made of the
// updates.
#include "telemetry/prometheusSink.h"

#include <gtest/gtest.h>
#include <prometheus/text_serializer.h>

#include "generated/openconfig/yang.h"
#include "telemetry/metricsEndpoint.h"
#include "tests/support/httpGet.h"
#include "tests/telemetry/notifications.h"
#include "tests/telemetry/servers.h"

namespace telemetrytest {
namespace {

using namespace std::chrono_literals;

// CountersFollowTheDeviceAcrossResets searches the exposition for name="Ethernet1", so this key
// and that search have to change together.
constexpr const char* kInOctets = "/interfaces/interface[name=Ethernet1]/state/counters/in-octets";

class PrometheusSinkTest : public ::testing::Test {
 protected:
  // SetUp reads the schema tree and the enumeration types, so the generated catalogue is
  // initialised once before the first test.
  static void SetUpTestSuite() { openconfig::Init(); }

  // A new sink for each test: the series counts below start from zero and no test sees the series
  // of another.
  void SetUp() override {
    sink_ = std::make_shared<telemetry::PrometheusSink>(&openconfig::SchemaTree()->Root(), &openconfig::EnumTypes());
  }

  // The text Prometheus scrapes.
  std::string exposition() { return prometheus::TextSerializer().Serialize(sink_->Collect()); }

  // Shared, because the endpoint gets the same sink through Add while the test goes on feeding it.
  std::shared_ptr<telemetry::PrometheusSink> sink_;
};

TEST_F(PrometheusSinkTest, RealPrometheusReadsCountersWithKeyLabelsAndLosesDeletedSeries) {
  // Port 0 lets the system pick a free port; port() then tells the scrape configuration which one
  // it was.
  auto endpoint = telemetry::MetricsEndpoint::Start("127.0.0.1:0");
  ASSERT_TRUE(endpoint.ok()) << endpoint.error().message();
  (*endpoint)->Add(sink_);
  PrometheusServer prometheus("prometheus-counters", (*endpoint)->port());
  ASSERT_TRUE(prometheus.Start());

  Feed(*sink_, "r1",
       Notification(1, {{kInOctets, Uint(1234)},
                        {"/interfaces/interface[name=Ethernet2]/state/counters/in-octets", Uint(99)}}));
  // Query puts this into the URL as it stands, so it is percent-encoded here: %7B and %7D are the
  // braces, %22 the quotes.
  const std::string query = "interfaces_interface_state_counters_in_octets%7Bname=%22Ethernet1%22%7D";
  // Prometheus scrapes on its own clock, so the value appears some time after Feed. The quotes
  // belong to the search because the query API gives sample values as JSON strings.
  ASSERT_TRUE(Eventually([&] { return prometheus.Query(query).find("\"1234\"") != std::string::npos; }, 10s))
      << prometheus.Query(query);
  const std::string answer = prometheus.Query(query);
  EXPECT_NE(answer.find("\"target\":\"r1\""), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"name\":\"Ethernet1\""), std::string::npos) << answer;
  // A counter: Prometheus can take its rate.
  EXPECT_NE(exposition().find("# TYPE interfaces_interface_state_counters_in_octets counter"), std::string::npos);

  // The delete names the list entry, not the leaf, so it has to reach the counter below it. The
  // query turns empty once a scrape no longer carries the series.
  Feed(*sink_, "r1", Notification(2, {}, {"/interfaces/interface[name=Ethernet1]"}));
  EXPECT_TRUE(Eventually([&] { return prometheus.Query(query).find("\"result\":[]") != std::string::npos; }, 10s))
      << prometheus.Query(query);
  // The other interface's series stays.
  EXPECT_NE(prometheus.Query("interfaces_interface_state_counters_in_octets").find("Ethernet2"), std::string::npos);
}

TEST_F(PrometheusSinkTest, KindsOfLeaves) {
  gnmi::TypedValue decimal, flag;
  // Digits -1250 with precision 2 mean -1250 / 100, the -12.5 expected below.
  decimal.mutable_decimal_val()->set_digits(-1250);
  decimal.mutable_decimal_val()->set_precision(2);
  flag.set_bool_val(true);
  Feed(*sink_, "r1",
       Notification(1, {{"/interfaces/interface[name=E1]/state/oper-status", Text("UP")},
                        {"/interfaces/interface[name=E1]/state/mtu", Uint(1500)},
                        {"/interfaces/interface[name=E1]/config/enabled", flag},
                        {"/interfaces/interface[name=E1]/state/description", Text("uplink")},
                        {"/interfaces/interface[name=E1]/subinterfaces/subinterface[index=0]/state/counters/in-pkts",
                         Uint(7)},
                        {"/not/in/the/model", decimal}}));
  const std::string text = exposition();
  // Enumerations: the number the catalogue gives the name (0 is unset), the name as a label.
  EXPECT_NE(text.find("interfaces_interface_state_oper_status{name=\"E1\",target=\"r1\",value=\"UP\"} 2"),
            std::string::npos)
      << text;
  // mtu arrives as uint_val just like in-octets, so gauge here and counter there cannot come from
  // the wire value alone.
  EXPECT_NE(text.find("# TYPE interfaces_interface_state_mtu gauge"), std::string::npos);
  EXPECT_NE(text.find("interfaces_interface_config_enabled{name=\"E1\",target=\"r1\"} 1"), std::string::npos);
  // Keys of every list on the way are labels.
  EXPECT_NE(text.find("interfaces_interface_subinterfaces_subinterface_state_counters_in_pkts{index=\"0\",name=\"E1\","
                      "target=\"r1\"} 7"),
            std::string::npos)
      << text;
  // A path the schema does not know still becomes a series when its value is a number, named after
  // its elements.
  EXPECT_NE(text.find("not_in_the_model{target=\"r1\"} -12.5"), std::string::npos) << text;
  // The whole text is searched, so the word may not turn up in any other metric's name, label or
  // help line either.
  EXPECT_EQ(text.find("description"), std::string::npos) << "strings are no series";

  // Another enumeration name replaces the series of the old one.
  Feed(*sink_, "r1", Notification(2, {{"/interfaces/interface[name=E1]/state/oper-status", Text("DOWN")}}));
  const std::string after = exposition();
  EXPECT_EQ(after.find("value=\"UP\""), std::string::npos) << after;
  EXPECT_NE(after.find("value=\"DOWN\"} 3"), std::string::npos) << after;
}

TEST_F(PrometheusSinkTest, CountersFollowTheDeviceAcrossResets) {
  // Cuts the sample value out of the exposition. The searched text is exactly 40 characters long,
  // so the value runs from at + 40 to the end of the line; another interface or target name needs
  // another number.
  auto value = [&] {
    const std::string text = exposition();
    const size_t at = text.find("in_octets{name=\"Ethernet1\",target=\"r1\"} ");
    return at == std::string::npos ? std::string("absent") : text.substr(at + 40, text.find('\n', at) - at - 40);
  };
  for (uint64_t octets : {100u, 250u}) Feed(*sink_, "r1", Notification(1, {{kInOctets, Uint(octets)}}));
  EXPECT_EQ(value(), "250");
  // 30 is below the 250 before it. The series must show 30 itself, not stay at 250 or add up to
  // 280; Prometheus takes such a drop as a counter reset.
  Feed(*sink_, "r1", Notification(2, {{kInOctets, Uint(30)}}));  // the device restarted its counter
  EXPECT_EQ(value(), "30");
}

TEST_F(PrometheusSinkTest, StreamEndRemovesOnlyThatTargetsSeries) {
  Feed(*sink_, "r1", Notification(1, {{kInOctets, Uint(1)}}));
  Feed(*sink_, "r2", Notification(1, {{kInOctets, Uint(2)}}));
  // Both targets sent the same path, so two series show that the target is part of what tells
  // series apart.
  ASSERT_EQ(sink_->seriesCount(), 2u);
  sink_->StreamEnded("r1");
  EXPECT_EQ(sink_->seriesCount(), 1u);
  const std::string text = exposition();
  EXPECT_EQ(text.find("target=\"r1\""), std::string::npos) << text;
  EXPECT_NE(text.find("target=\"r2\""), std::string::npos) << text;
}

TEST_F(PrometheusSinkTest, DeletesRemoveWholeSubtreesAndNothingBeside) {
  Feed(*sink_, "r1",
       Notification(1, {{"/interfaces/interface[name=E1]/state/mtu", Uint(1)},
                        {"/interfaces/interface[name=E1]/state/counters/in-pkts", Uint(2)},
                        {"/interfaces/interface[name=E10]/state/mtu", Uint(3)}}));
  // E10 begins with the text E1: a delete that compared paths as plain prefixes would take its mtu
  // along and leave no series instead of one.
  Feed(*sink_, "r1", Notification(2, {}, {"/interfaces/interface[name=E1]/state"}));
  EXPECT_EQ(sink_->seriesCount(), 1u);
  // Without a key the path stands for every entry of the list, so the remaining E10 goes as well.
  Feed(*sink_, "r1", Notification(3, {}, {"/interfaces/interface"}));
  EXPECT_EQ(sink_->seriesCount(), 0u);
}

}  // namespace
}  // namespace telemetrytest
