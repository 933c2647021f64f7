/*
 * Formats floating-point values by taking the shortest round-trip digits from std::to_chars in
 * scientific form, then returning that text or rebuilding it in plain notation. One template
 * serves both widths, so each value is shortened at its own precision.
 */
#include "platform/base/number.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace base {
namespace {

// Exponent notation is used outside [kMinPlainExponent, kMaxPlainExponent).
constexpr int kMinPlainExponent = -4;
constexpr int kMaxPlainExponent = 6;

template <typename Float>
std::string shortestText(Float v) {
  // Non-finite values must leave here, since their to_chars text has no exponent for the code
  // below to find.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";

  // to_chars gives the shortest round-trip digits as "d.ddde±xx", already the
  // exponent form; plain notation is rebuilt from its digits and exponent.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<size_t>(result.ptr - buffer));
  const size_t e = scientific.find('e');
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so "e+05" is read from "05" and "e-05" from
  // "-05".
  std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1),
                  scientific.data() + scientific.size(), exponent);
  if (exponent < kMinPlainExponent || exponent >= kMaxPlainExponent) return std::string(scientific);

  const bool negative = scientific.front() == '-';
  std::string digits;
  for (const char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  std::string text = negative ? "-" : "";
  if (exponent < 0) {
    text += "0.";
    // 1.5e-04 has digits "15" and exponent -4, so three zeros go in between: "0.00015".
    text.append(static_cast<size_t>(-exponent - 1), '0');
    text += digits;
    return text;
  }
  const size_t integerDigits = static_cast<size_t>(exponent) + 1;
  // 1.5e+03 has two digits for four integer places and is padded to "1500"; 1.2345e+01 is split
  // after two, giving "12.345".
  if (digits.size() <= integerDigits) {
    text += digits;
    text.append(integerDigits - digits.size(), '0');
  } else {
    text.append(digits, 0, integerDigits);
    text += '.';
    text.append(digits, integerDigits);
  }
  return text;
}

}  // namespace

std::string FormatDouble(double v) { return shortestText(v); }
std::string FormatFloat(float v) { return shortestText(v); }

}  // namespace base
