#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/yang/schemaNode.h"

namespace yang {

// Wide enough for every bound of every integer type and its range.
using WideInteger = __int128;

struct IntegerBounds {
  WideInteger min, max;
};

inline bool IsIntegerKind(TypeKind kind) { return kind >= TypeKind::kInt8 && kind <= TypeKind::kUint64; }

// The built-in bounds of an integer type kind (int8 ... uint64).
inline const IntegerBounds& BuiltinBounds(TypeKind kind) {
  static constexpr IntegerBounds kBounds[] = {
      {INT8_MIN, INT8_MAX}, {INT16_MIN, INT16_MAX}, {INT32_MIN, INT32_MAX}, {INT64_MIN, INT64_MAX},
      {0, UINT8_MAX},       {0, UINT16_MAX},        {0, UINT32_MAX},        {0, UINT64_MAX},
  };
  return kBounds[static_cast<size_t>(kind) - static_cast<size_t>(TypeKind::kInt8)];
}

}  // namespace yang
