#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace base {

// A row of a small constant table from the names people type to what they
// stand for: an option's words, a unit's suffix, a mode's name.
template <typename T>
struct Named {
  std::string_view name;
  T value;
};

// The value of the row named name, or nothing. The tables hold a handful of
// rows, so a scan is as quick as any index.
template <typename T, size_t N>
std::optional<T> FindNamed(const Named<T> (&table)[N], std::string_view name) {
  for (const Named<T>& row : table) {
    if (row.name == name) return row.value;
  }
  return std::nullopt;
}

}  // namespace base
