#include "cmd/gnmi/duration.h"

#include <string_view>

#include "platform/base/named.h"

namespace probe {

namespace {

constexpr base::Named<std::chrono::nanoseconds> kUnits[] = {{"ns", std::chrono::nanoseconds(1)}, {"us", std::chrono::microseconds(1)},
                           {"ms", std::chrono::milliseconds(1)}, {"s", std::chrono::seconds(1)},
                           {"m", std::chrono::minutes(1)},       {"h", std::chrono::hours(1)}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

base::Result<std::chrono::nanoseconds> ParseDuration(const std::string& text) {
  auto invalid = [] {
    return base::InvalidArgumentError(std::string("invalid duration (use e.g. 500ms, 10s, 1m30s; at most ") +
                                      kLongestDurationText + ")");
  };
  // Exact integer nanoseconds: each part is checked against the bound before
  // it is added, so nothing can overflow, and 100000h1ns is over the bound.
  __extension__ typedef unsigned __int128 Wide;
  const Wide longest = static_cast<Wide>(std::chrono::nanoseconds(kLongestDuration).count());
  if (text.empty()) return invalid();
  Wide total = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // Whole part, then an optional fraction; digits past the bound make it invalid.
    Wide whole = 0;
    Wide fraction = 0, scale = 1;
    size_t digits = 0;
    size_t end = pos;
    for (; end < text.size() && isDigit(text[end]); ++end, ++digits) {
      whole = whole * 10 + static_cast<unsigned>(text[end] - '0');
      if (whole > longest) return invalid();
    }
    if (end < text.size() && text[end] == '.') {
      for (++end; end < text.size() && isDigit(text[end]); ++end, ++digits) {
        if (scale < Wide(1'000'000'000'000'000'000ULL)) {  // finer than 1 ns for every unit
          fraction = fraction * 10 + static_cast<unsigned>(text[end] - '0');
          scale *= 10;
        }
      }
    }
    if (digits == 0) return invalid();
    size_t unitEnd = end;
    while (unitEnd < text.size() && isLetter(text[unitEnd])) ++unitEnd;
    const std::string_view unit(text.data() + end, unitEnd - end);
    std::chrono::nanoseconds size = std::chrono::seconds(1);
    if (!unit.empty()) {
      const auto found = base::FindNamed(kUnits, unit);
      if (!found) return invalid();
      size = *found;
    } else if (unitEnd != text.size() || pos != 0) {
      return invalid();  // a bare number is allowed only on its own
    }
    const Wide unitSize = static_cast<Wide>(size.count());
    const Wide part = whole * unitSize + fraction * unitSize / scale;
    if (part > longest || total + part > longest) return invalid();
    total += part;
    pos = unitEnd;
  }
  if (total == 0) return invalid();
  return std::chrono::nanoseconds(static_cast<int64_t>(total));
}

}  // namespace probe
