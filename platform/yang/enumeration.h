#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace yang {

// One registry row: the value's YANG name as written ("UP") and the module that
// defines it ("" for YANG enumerations).
struct EnumValueInfo {
  std::string Name;
  std::string DefiningModule;
};

// Enumeration type name -> value -> row. Value 0 (unset) never has a row; a
// type may have no rows at all but still has an entry.
using EnumRegistry = std::map<std::string, std::map<int64_t, EnumValueInfo>, std::less<>>;

// One enumeration type as EnumTypes lists it: its name, the registry that holds
// its rows, and its String(). Name points at static storage.
struct EnumType {
  std::string_view Name;
  const EnumRegistry* Registry = nullptr;
  std::string (*Render)(int64_t value) = nullptr;
};

// Leaf data path without module names ("/interfaces/interface/state/oper-status")
// -> the enumeration types the leaf's value may take (several for a union).
using EnumTypes = std::map<std::string, std::vector<EnumType>, std::less<>>;

// A generated enumeration: an unscoped `enum E_... : int64_t` (0 unset) with the
// free functions `void IsYangEnum(E)`, `std::string String(E)` and
// `const yang::EnumRegistry& EnumMap(E)` declared beside it (found by ADL).
template <typename E>
concept GeneratedEnum = std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, int64_t> &&
                        requires(E e) {
                          IsYangEnum(e);
                          { String(e) } -> std::convertible_to<std::string>;
                          { EnumMap(e) } -> std::same_as<const EnumRegistry&>;
                        };

// The text of an enumeration value: the registry's name for value under
// typeName, or "out-of-range <typeName> enum value: <value>" when there is no
// such row (always so for 0). What a generated String(E) returns.
std::string EnumText(int64_t value, std::string_view typeName, const EnumRegistry& registry);

}  // namespace yang
