/*
 * Finds, in one pass over a path text, where its last element starts, a bracket left open and the
 * first "=" outside brackets.
 */
#include "cmd/gnmi/pathTextShape.h"

namespace probe {

PathTextShape ShapeOfPathText(std::string_view text) {
  PathTextShape shape;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      if (depth++ == 0) shape.openBracket = i;
    } else if (c == ']' && depth > 0) {
      if (--depth == 0) shape.openBracket = std::string_view::npos;
    } else if (depth == 0 && c == '/') {
      shape.lastElement = i + 1;
    } else if (depth == 0 && c == '=') {
      shape.equals = i;
      // For "/a/b=c/d" lastElement stays 3 and equals is 4, as the "/" in the value is not
      // reached.
      break;
    }
  }
  return shape;
}

}  // namespace probe
