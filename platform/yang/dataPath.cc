/*
 * Builds a schema node's data path by climbing its parents, and splits module prefixes off names.
 */
#include "platform/yang/dataPath.h"

#include <vector>

namespace yang {

std::string DataPath(const SchemaNode& node) {
  std::vector<std::string_view> names;
  // The root has no parent and adds no name; names are gathered from the bottom up and joined in
  // reverse.
  for (const SchemaNode* at = &node; at->Parent != nullptr; at = at->Parent) names.push_back(at->Name);
  if (names.empty()) return "/";
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) path.append("/").append(*it);
  return path;
}

std::string_view StripPrefix(std::string_view name, std::string_view* module) {
  // Names are short: a plain scan beats a call to memchr.
  size_t colon = 0;
  while (colon < name.size() && name[colon] != ':') ++colon;
  if (colon == name.size()) colon = std::string_view::npos;
  if (module != nullptr) *module = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
  // Only the first colon splits: "a:b:c" gives module "a" and name "b:c".
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace yang
