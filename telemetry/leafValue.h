#pragma once

#include <optional>
#include <string>

#include "platform/gnmi/gnmi.pb.h"

namespace telemetry {

// A leaf's value as a number: integers, decimal64, floats, booleans as 0 or
// 1; a JSON (or RFC 7951) scalar holding one of those, 64-bit integers as the
// quoted strings RFC 7951 makes of them included. Nothing for anything else.
std::optional<double> NumericValue(const gnmi::TypedValue& value);

// A leaf's value as text: a string, or a JSON string ("UP" of an enumeration).
std::optional<std::string> TextValue(const gnmi::TypedValue& value);

}  // namespace telemetry
