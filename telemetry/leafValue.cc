/*
 * Turns a gNMI typed value into either a double or a text, with an empty optional for what does
 * not fit. Both public functions switch on the value's case and pass JSON scalars through trimmed
 * first. NumericValue then leaves JSON to parseNumber, while TextValue strips the quotes itself.
 */
#include "telemetry/leafValue.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace telemetry {

namespace {

std::optional<double> parseNumber(std::string_view text) {
  if (text == "true") return 1.0;
  if (text == "false") return 0.0;
  // Quotes come off after the boolean tests, so "42" in quotes reads as 42 but "true" in quotes is
  // no number.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: 12abc stops at the a and is refused.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  // A non-blank character exists here, so the second search cannot fail.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::optional<double> NumericValue(const gnmi::TypedValue& value) {
  switch (value.value_case()) {
    case gnmi::TypedValue::kIntVal:
      // A double holds integers exactly up to 2^53; larger ones are rounded.
      return static_cast<double>(value.int_val());
    case gnmi::TypedValue::kUintVal:
      return static_cast<double>(value.uint_val());
    case gnmi::TypedValue::kBoolVal:
      return value.bool_val() ? 1.0 : 0.0;
    case gnmi::TypedValue::kFloatVal:
      return static_cast<double>(value.float_val());
    case gnmi::TypedValue::kDecimalVal:
      // Digits 1234 with precision 2 give 1234 * 10^-2 = 12.34.
      return static_cast<double>(value.decimal_val().digits()) *
             std::pow(10.0, -static_cast<double>(value.decimal_val().precision()));
    case gnmi::TypedValue::kJsonVal:
      return parseNumber(trimmed(value.json_val()));
    case gnmi::TypedValue::kJsonIetfVal:
      return parseNumber(trimmed(value.json_ietf_val()));
    default:
      return std::nullopt;
  }
}

std::optional<std::string> TextValue(const gnmi::TypedValue& value) {
  std::string_view json;
  switch (value.value_case()) {
    case gnmi::TypedValue::kStringVal:
      return value.string_val();
    case gnmi::TypedValue::kJsonVal:
      json = trimmed(value.json_val());
      break;
    case gnmi::TypedValue::kJsonIetfVal:
      json = trimmed(value.json_ietf_val());
      break;
    default:
      return std::nullopt;
  }
  // Enumeration names need no escapes; anything else is not one.
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') return std::nullopt;
  json = json.substr(1, json.size() - 2);
  // A quote or backslash inside would need unescaping, which is not done here.
  if (json.find_first_of("\"\\") != std::string_view::npos) return std::nullopt;
  return std::string(json);
}

}  // namespace telemetry
