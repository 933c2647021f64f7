#pragma once

#include <cstddef>
#include <string_view>

namespace probe {

// The shape of a path text as typed, read as the path syntax reads it: a
// backslash escapes the byte after it, and "/" and "=" inside brackets belong
// to keys. Reading stops at the first "=" outside brackets, where the VALUE
// of set's PATH=VALUE begins. Pure.
struct PathTextShape {
  size_t lastElement = 0;                        // where the last element starts: after the last "/"
  size_t openBracket = std::string_view::npos;  // the "[" still open at the end, if one is
  size_t equals = std::string_view::npos;       // the first "=" outside brackets, if there is one
};
PathTextShape ShapeOfPathText(std::string_view text);

}  // namespace probe
