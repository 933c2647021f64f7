#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace base {

// FormatRFC3339 writes t in the local time zone (TZ, as tzset reads it) to
// whole seconds with the zone's offset: "2026-01-02T03:04:05+01:00", or with
// "Z" when the offset is zero. Never fails.
std::string FormatRFC3339(std::chrono::system_clock::time_point t);

// FormatRFC3339NanoUTC writes the instant unixNanos nanoseconds after the Unix
// epoch (negative: before it) in UTC with the fraction of the second, trailing
// zeros dropped and no point when it is zero: 1500000000 gives
// "1970-01-01T00:00:01.5Z", 0 gives "1970-01-01T00:00:00Z". Never fails.
std::string FormatRFC3339NanoUTC(int64_t unixNanos);

}  // namespace base
