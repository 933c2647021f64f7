/*
 * Turns instants into RFC 3339 text, either local time to the second or UTC to the nanosecond.
 * Both formatters round down to a whole second, split it with a reentrant libc call and share
 * dateTime for the part up to the seconds, then add their own fraction or zone suffix.
 */
#include "platform/base/rfc3339.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace base {
namespace {

std::string dateTime(const struct tm& fields) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", fields.tm_year + 1900,
                fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
  return buffer;
}

// floorDivide rounds towards negative infinity, so instants before the epoch
// get a non-negative fraction of their second.
int64_t floorDivide(int64_t value, int64_t divisor) {
  const int64_t quotient = value / divisor;
  // For -1 and 10^9 the quotient is 0 and the remainder -1, so the result is -1.
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

}  // namespace

std::string FormatRFC3339(std::chrono::system_clock::time_point t) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
  const time_t clock = static_cast<time_t>(seconds);
  struct tm fields {};
  localtime_r(&clock, &fields);
  std::string out = dateTime(fields);
  const long offset = fields.tm_gmtoff;
  if (offset == 0) return out + "Z";
  // The sign is written separately, so the division works on the magnitude: -12600 gives 210
  // minutes, hence "-03:30".
  const long minutes = std::labs(offset) / 60;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return out + zone;
}

std::string FormatRFC3339NanoUTC(int64_t unixNanos) {
  constexpr int64_t kNanosPerSecond = 1'000'000'000;
  const int64_t seconds = floorDivide(unixNanos, kNanosPerSecond);
  // Taken from the remainder: seconds * 10^9 overflows near the int64 limits.
  int64_t fraction = unixNanos % kNanosPerSecond;
  // Pairs with the floored seconds: -1 ns is second -1 plus 999999999 ns.
  if (fraction < 0) fraction += kNanosPerSecond;
  const time_t clock = static_cast<time_t>(seconds);
  struct tm fields {};
  gmtime_r(&clock, &fields);
  std::string out = dateTime(fields);
  if (fraction != 0) {
    // The width shrinks with each zero dropped, which keeps leading zeros: 50000000 becomes 5 with
    // digits 2, written ".05".
    int digits = 9;
    while (fraction % 10 == 0) fraction /= 10, --digits;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, ".%0*lld", digits, static_cast<long long>(fraction));
    out += buffer;
  }
  return out + "Z";
}

}  // namespace base
