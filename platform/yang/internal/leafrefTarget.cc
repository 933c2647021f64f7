/*
 * Resolves a path by moving one pointer through the schema tree step by step: up through Parent on
 * "..", down through Child on a name, from the leaf or, after a leading slash, from the root.
 */
#include "platform/yang/internal/leafrefTarget.h"

#include "platform/yang/dataPath.h"

namespace yang {

const SchemaNode* LeafrefTarget(const SchemaNode& leaf, std::string_view path) {
  const SchemaNode* at = &leaf;
  if (path.starts_with('/')) {
    while (at->Parent != nullptr) at = at->Parent;
  }
  size_t begin = 0;
  while (begin < path.size() && at != nullptr) {
    // Predicates ("[name=current()/../set-name]") hold slashes of their own.
    size_t end = begin;
    for (int depth = 0; end < path.size() && (depth > 0 || path[end] != '/'); ++end) {
      depth += path[end] == '[' ? 1 : path[end] == ']' ? -1 : 0;
    }
    std::string_view step = path.substr(begin, end - begin);
    begin = end + 1;
    step = step.substr(0, step.find('['));  // predicates do not change the schema node
    // The leading slash of "/a/b" yields an empty first step.
    if (step.empty() || step == ".") continue;
    at = step == ".." ? at->Parent : at->Child(StripPrefix(step));
  }
  return at;
}

}  // namespace yang
