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
    size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    std::string_view step = path.substr(begin, end - begin);
    begin = end + 1;
    step = step.substr(0, step.find('['));  // predicates do not change the schema node
    if (step.empty() || step == ".") continue;
    at = step == ".." ? at->Parent : at->Child(StripPrefix(step));
  }
  return at;
}

}  // namespace yang
