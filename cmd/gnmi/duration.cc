#include "cmd/gnmi/duration.h"

#include <cstdlib>
#include <string_view>

namespace probe {

namespace {

struct Unit {
  std::string_view name;
  std::chrono::nanoseconds size;
};
constexpr Unit kUnits[] = {{"ns", std::chrono::nanoseconds(1)}, {"us", std::chrono::microseconds(1)},
                           {"ms", std::chrono::milliseconds(1)}, {"s", std::chrono::seconds(1)},
                           {"m", std::chrono::minutes(1)},       {"h", std::chrono::hours(1)}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

base::Result<std::chrono::nanoseconds> ParseDuration(const std::string& text) {
  auto invalid = [] {
    return base::Error::New(std::string("invalid duration (use e.g. 500ms, 10s, 1m30s; at most ") +
                                kLongestDurationText + ")",
                            base::Code::kInvalidArgument);
  };
  // Compared in double: every part is checked before it is added, so no sum or
  // product can leave the range of the integer nanoseconds.
  const double longest = static_cast<double>(std::chrono::nanoseconds(kLongestDuration).count());
  if (text.empty()) return invalid();
  double total = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t numberEnd = pos;
    int points = 0;
    while (numberEnd < text.size() && (isDigit(text[numberEnd]) || text[numberEnd] == '.')) {
      points += text[numberEnd] == '.';
      ++numberEnd;
    }
    const std::string number = text.substr(pos, numberEnd - pos);
    if (number.empty() || points > 1 || number == ".") return invalid();
    size_t unitEnd = numberEnd;
    while (unitEnd < text.size() && isLetter(text[unitEnd])) ++unitEnd;
    const std::string_view unit(text.data() + numberEnd, unitEnd - numberEnd);
    std::chrono::nanoseconds size = std::chrono::seconds(1);
    if (!unit.empty()) {
      const Unit* found = nullptr;
      for (const Unit& candidate : kUnits) {
        if (candidate.name == unit) found = &candidate;
      }
      if (found == nullptr) return invalid();
      size = found->size;
    } else if (unitEnd != text.size() || pos != 0) {
      return invalid();  // a bare number is allowed only on its own
    }
    const double part = std::strtod(number.c_str(), nullptr) * static_cast<double>(size.count());
    if (!(part <= longest) || total + part > longest) return invalid();
    total += part;
    pos = unitEnd;
  }
  const auto nanoseconds = static_cast<int64_t>(total);
  if (nanoseconds <= 0) return invalid();
  return std::chrono::nanoseconds(nanoseconds);
}

}  // namespace probe
