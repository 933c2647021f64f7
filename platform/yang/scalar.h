#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace yang {

// The C++ type of a scalar leaf field (std::optional<T>) or of a list key.
enum class ScalarKind : uint8_t {
  kString,
  kBool,
  kInt8,
  kInt16,
  kInt32,
  kInt64,
  kUint8,
  kUint16,
  kUint32,
  kUint64,
};

// A scalar on its way into or out of a record. Integers travel as 64 bits;
// the library checks the field's range before storing.
using ScalarValue = std::variant<std::string_view, bool, int64_t, uint64_t>;

// The value as error texts show it: texts quoted, the rest as written in JSON.
std::string ValueText(const ScalarValue& value);

}  // namespace yang
