/*
 * Builds gNMI paths for tests, either from a list of elements or from plain text that is first
 * split into that same list and then handed to PathOf.
 */
#include "tests/support/pathOf.h"

namespace testsupport {

gnmi::Path PathOf(const std::vector<Elem>& elems) {
  gnmi::Path path;
  for (const auto& [name, keys] : elems) {
    gnmi::PathElem* elem = path.add_elem();
    elem->set_name(name);
    for (const auto& [key, value] : keys) (*elem->mutable_key())[key] = value;
  }
  return path;
}

// Slashes split elements only outside brackets, so "/a[k=x/y]/b" gives a with k = "x/y", then b.
// Empty elements are dropped, so "/" gives an empty path. Each bracket needs an '=' and a closing
// ']'.
gnmi::Path PathOfText(std::string_view text) {
  std::vector<Elem> elems;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '/') ++at;
    size_t end = at;
    int depth = 0;
    for (; end < text.size() && (depth > 0 || text[end] != '/'); ++end) {
      depth += text[end] == '[' ? 1 : text[end] == ']' ? -1 : 0;
    }
    const std::string_view element = text.substr(at, end - at);
    at = end;
    if (element.empty()) continue;
    size_t bracket = element.find('[');
    Elem& elem = elems.emplace_back(Elem{std::string(element.substr(0, bracket)), {}});
    while (bracket != std::string_view::npos) {
      const size_t equals = element.find('=', bracket), close = element.find(']', bracket);
      elem.keys[std::string(element.substr(bracket + 1, equals - bracket - 1))] =
          std::string(element.substr(equals + 1, close - equals - 1));
      bracket = element.find('[', close);
    }
  }
  return PathOf(elems);
}

}  // namespace testsupport
