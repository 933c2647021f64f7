/*
 * Checks how gNMI strings, values and notifications are written as JSON. The cases build up from a
 * single string, through the value of an update, to a whole notification, which combines both with
 * joined paths and a readable time. Expected texts are compared literally, so the order of members
 * and the absence of spaces are part of what is tested.
 */
#include "cmd/gnmi/jsonOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "gnmiclient/path.h"

namespace probe {
namespace {

// Valid UTF-8 passes through unchanged, while each byte that is not part of a valid sequence
// becomes U+FFFD (ef bf bd). The cut sequence e2 82 therefore gives two of them. The explicit
// length 5 keeps the trailing NUL in the input.
TEST(JsonOutputTest, StringsAreEscapedAndValidUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", R"("a\"b\\c")"},
      {std::string("\n\t\x01\x1b\0", 5), R"("\n\t\u0001\u001b\u0000")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"bad\xff", "\"bad\xef\xbf\xbd\""},
      {"cut\xe2\x82", "\"cut\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(JsonString(text), expected) << ::testing::PrintToString(text);
}

// Each kind as a JSON value, typed as RFC 7951 types it, and never more than one line.
TEST(JsonOutputTest, ValuesTable) {
  using V = gnmi::TypedValue;
  // Setters are used because each kind is a different member of the message's oneof. The decimal
  // has digits 105 and precision 2, hence 1.05, and bytes are written in base64.
  const std::pair<std::function<void(V&)>, std::string> cases[] = {
      // 64-bit integers as strings: a reader holding numbers as doubles would round them.
      {[](V& v) { v.set_int_val(std::numeric_limits<int64_t>::min()); }, "\"-9223372036854775808\""},
      {[](V& v) { v.set_uint_val(std::numeric_limits<uint64_t>::max()); }, "\"18446744073709551615\""},
      {[](V& v) { v.clear_value(); }, "null"},  // a val of no kind: no value
      {[](V& v) { v.set_bool_val(false); }, "false"},
      {[](V& v) { v.set_float_val(1.5f); }, "1.5"},
      {[](V& v) { v.set_float_val(NAN); }, "\"NaN\""},
      {[](V& v) { v.set_float_val(-INFINITY); }, "\"-Inf\""},
      {[](V& v) { v.set_string_val("UP"); }, "\"UP\""},
      {[](V& v) { v.set_bytes_val("\x01\x02"); }, "\"AQI=\""},
      {[](V& v) { v.set_json_ietf_val("{\n  \"a\": [1, 2]\n}\n"); }, R"({"a":[1,2]})"},
      {[](V& v) { v.set_json_val("{not json"); }, "\"{not json\""},  // not JSON: kept as a string
      {[](V& v) { v.mutable_decimal_val()->set_digits(105); v.mutable_decimal_val()->set_precision(2); }, "\"1.05\""},
  };
  for (const auto& [set, expected] : cases) {
    gnmi::Update update;
    set(*update.mutable_val());
    const std::string json = UpdateValueJson(update);
    EXPECT_TRUE(json.starts_with(expected)) << json;
    // The json_ietf case holds newlines between its tokens, so copying it through unchanged would
    // fail here.
    EXPECT_EQ(json.find('\n'), std::string::npos) << json;
  }
  // Here val itself is absent, whereas the clear_value case above has a val with no kind set. Both
  // must give null.
  EXPECT_EQ(UpdateValueJson(gnmi::Update()), "null");  // no val at all
}

TEST(JsonOutputTest, ANotificationIsOneLineWithJoinedPaths) {
  gnmi::Notification notification;
  // In nanoseconds since the epoch, this is 1.5 seconds, which gives the time 00:00:01.5Z below.
  notification.set_timestamp(1'500'000'000);
  *notification.mutable_prefix() = *gnmi::ParseGNMIElements({"interfaces"});
  notification.mutable_prefix()->set_target("dev1");
  gnmi::Update& update = *notification.add_update();
  *update.mutable_path() = *gnmi::ParseGNMIElements({"interface[name=eth0]", "state", "mtu"});
  update.mutable_val()->set_uint_val(1500);
  *notification.add_delete_() = *gnmi::ParseGNMIElements({"interface[name=eth1]"});
  // The prefix is reported by itself and is also joined to the path of the update and of the
  // delete, so a reader can use each path alone. The timestamp stays a number, while the unsigned
  // 1500 becomes a string.
  EXPECT_EQ(NotificationJson(notification),
            R"({"timestamp":1500000000,"time":"1970-01-01T00:00:01.5Z","prefix":"/interfaces","target":"dev1",)"
            R"("updates":[{"path":"/interfaces/interface[name=eth0]/state/mtu","value":"1500"}],)"
            R"("deletes":["/interfaces/interface[name=eth1]"]})");
}

}  // namespace
}  // namespace probe
