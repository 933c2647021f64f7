#include "platform/base/number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace base {
namespace {

// Exponent notation is used outside [kMinPlainExponent, kMaxPlainExponent).
constexpr int kMinPlainExponent = -4;
constexpr int kMaxPlainExponent = 21;

}  // namespace

std::string FormatDouble(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";

  // The shortest round-trip digits come from to_chars in scientific form,
  // "d.ddde±xx"; the layout is then chosen from the exponent.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
  const std::string_view text(buffer, result.ptr - buffer);
  const size_t ePos = text.find('e');
  const bool negative = text.front() == '-';
  std::string digits;
  for (char c : text.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  const std::string_view exponentText = text.substr(ePos + 1);
  std::from_chars(exponentText.data() + (exponentText.front() == '+'), exponentText.data() + exponentText.size(),
                  exponent);

  std::string out = negative ? "-" : "";
  if (exponent < kMinPlainExponent || exponent >= kMaxPlainExponent) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
    out += digits;
    out.append(exponent + 1 - digits.size(), '0');
  } else {
    out.append(digits, 0, exponent + 1);
    out += '.';
    out.append(digits, exponent + 1);
  }
  return out;
}

}  // namespace base
