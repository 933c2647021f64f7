#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace base {

// How many names a message lists before "and N more": enough to recognise
// the one meant, few enough for one line.
inline constexpr size_t kListedNames = 8;

// "a, b, c" for up to kListedNames names, then " and N more".
std::string ListedNames(std::span<const std::string> names);

}  // namespace base
