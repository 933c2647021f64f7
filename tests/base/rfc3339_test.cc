/*
 * Checks the two timestamp formatters against tables of instants and expected text. FormatRFC3339
 * follows the process time zone, so each of its rows installs one through ScopedTimeZone, while
 * FormatRFC3339NanoUTC must give UTC text whatever zone is set.
 */
#include "platform/base/rfc3339.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "tests/base/scopedTimeZone.h"

namespace base {
namespace {

using testing_support::ScopedTimeZone;

// Both parts keep their sign, so at(-1, 500) is half a second before the epoch.
std::chrono::system_clock::time_point at(int64_t unixSeconds, int64_t extraMillis = 0) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds) +
                                               std::chrono::milliseconds(extraMillis));
}

// POSIX zone strings count hours west of Greenwich as positive, so NST3:30 turns 03:04:05Z into
// 23:34:05-03:30 on the day before. The row at(-1, 500) must round down to 23:59:59; cutting
// toward zero would print 1970.
TEST(FormatRFC3339Test, LocalTimeWithOffset) {
  const struct {
    const char* zone;
    std::chrono::system_clock::time_point time;
    const char* text;
  } kCases[] = {
      {"UTC0", at(1767323045), "2026-01-02T03:04:05Z"},
      {"UTC0", at(1767323045, 999), "2026-01-02T03:04:05Z"},  // whole seconds, not rounded
      {"CET-1CEST,M3.5.0,M10.5.0/3", at(1767319445), "2026-01-02T03:04:05+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", at(1782961445), "2026-07-02T05:04:05+02:00"},
      {"NST3:30", at(1767323045), "2026-01-01T23:34:05-03:30"},
      {"XXX0:30", at(0), "1969-12-31T23:30:00-00:30"},
      {"UTC0", at(-1, 500), "1969-12-31T23:59:59Z"},
  };
  for (const auto& c : kCases) {
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(FormatRFC3339(c.time), c.text) << c.zone;
  }
}

// A negative count reads as a lower second plus a positive fraction: -1'500'000'000 is second -2
// plus 500'000'000 ns, hence 58.5Z.
TEST(FormatRFC3339NanoUTCTest, FractionWithoutTrailingZeros) {
  const struct {
    int64_t nanos;
    const char* text;
  } kCases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1'500'000'000, "1970-01-01T00:00:01.5Z"},
      {1, "1970-01-01T00:00:00.000000001Z"},
      {1'767'323'045'123'456'780, "2026-01-02T03:04:05.12345678Z"},
      {-1, "1969-12-31T23:59:59.999999999Z"},
      {-1'500'000'000, "1969-12-31T23:59:58.5Z"},
      {951'782'400'000'000'000, "2000-02-29T00:00:00Z"},
      {INT64_MIN, "1677-09-21T00:12:43.145224192Z"},
      {INT64_MAX, "2262-04-11T23:47:16.854775807Z"},
  };
  ScopedTimeZone zone("CET-1");  // the local zone must not leak in
  for (const auto& c : kCases) EXPECT_EQ(FormatRFC3339NanoUTC(c.nanos), c.text) << c.nanos;
}

}  // namespace
}  // namespace base
