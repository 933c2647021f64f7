#pragma once

#include <chrono>
#include <string>

#include "platform/base/result.h"

namespace probe {

// The longest duration a command accepts: far beyond any sensible deadline,
// far short of where a deadline computed from now would overflow.
inline constexpr std::chrono::hours kLongestDuration{100000};
inline constexpr const char* kLongestDurationText = "100000h";

// Parses a duration such as "500ms", "10s", "1m30s" or "2h" (units ns, us,
// ms, s, m, h; each number may have one decimal point); a bare number of
// seconds is accepted too. Empty, malformed, zero, negative and longer than
// kLongestDuration are refused. The error text does not repeat the input.
base::Result<std::chrono::nanoseconds> ParseDuration(const std::string& text);

}  // namespace probe
