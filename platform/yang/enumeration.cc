/*
 * Finds the type by name, then the row by value; a miss at either step falls through to the
 * out-of-range text.
 */
#include "platform/yang/enumeration.h"

namespace yang {

std::string EnumText(int64_t value, std::string_view typeName, const EnumRegistry& registry) {
  if (auto type = registry.find(typeName); type != registry.end()) {
    if (auto row = type->second.find(value); row != type->second.end()) return row->second.Name;
  }
  return "out-of-range " + std::string(typeName) + " enum value: " + std::to_string(value);
}

}  // namespace yang
