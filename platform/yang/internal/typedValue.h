#pragma once

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/yang/dataModel.h"
#include "platform/yang/dataTree.h"

namespace yang {

// A value as it arrived, before its leaf's type reads it.
struct RawValue {
  enum class Form : uint8_t { kString, kSigned, kUnsigned, kDouble, kBool, kEmpty, kOther };
  Form form = Form::kOther;
  std::string_view text;  // kString
  int64_t integer = 0;
  uint64_t unsignedInteger = 0;
  double number = 0;
  bool boolean = false;
  // From a path key or a scalar text: numbers and booleans come as texts, and
  // any type may read a text.
  bool fromText = false;
  // RFC 7951 (strings for 64-bit numbers, identities with their module) rather
  // than json_val.
  bool ietf = true;
};

// The array or object element is, read without simdjson's result temporaries
// (which GCC's lifetime analysis distrusts); empty when it is neither.
inline simdjson::dom::array arrayOf(simdjson::dom::element element) {
  simdjson::dom::array array;
  if (element.get_array().get(array) != simdjson::SUCCESS) return {};
  return array;
}
inline simdjson::dom::object objectOf(simdjson::dom::element element) {
  simdjson::dom::object object;
  if (element.get_object().get(object) != simdjson::SUCCESS) return {};
  return object;
}

// The raw value of a JSON element; arrays other than [null] and objects are kOther.
RawValue RawJsonValue(simdjson::dom::element element, bool ietf);
// How the raw value reads in a violation: JSON text, strings quoted.
std::string ShownValue(const RawValue& raw);

// The leaf's value from raw: typed by the leaf's type (a union's members in
// order, a leafref's target) and checked against every restriction of it. The
// error's message is the reason, without a path. Texts point into raw's.
base::Result<LeafValue> ReadLeafValue(const DataModel& model, const SchemaNode& leaf, const RawValue& raw);

// What is wrong with value as the leaf's value, or nothing.
std::optional<std::string> CheckLeafValue(const DataModel& model, const SchemaNode& leaf, const LeafValue& value);

// "-1.50" for scaled -150 with 2 digits.
std::string DecimalText(int64_t scaled, uint8_t digits);

}  // namespace yang
