#include "cmd/gnmi/pathCompletion.h"

#include <algorithm>

#include "cmd/gnmi/pathTextShape.h"
#include "cmd/gnmi/schemaView.h"

namespace probe {

namespace {

std::string_view withoutModule(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Inside "name[...": the keys not given yet, as "KEY=".
std::vector<std::string> keyCandidates(const yang::SchemaNode& list, std::string_view typed,
                                       const PathTextShape& shape) {
  std::vector<std::string> out;
  const size_t openBracket = shape.openBracket;
  const std::string_view inner = typed.substr(openBracket + 1);
  if (inner.find('=') != std::string_view::npos) return out;
  const std::string_view element = typed.substr(shape.lastElement, openBracket - shape.lastElement);
  for (std::string_view key : ListKeys(list)) {
    std::string given = "[";
    given.append(key).append("=");
    if (key.starts_with(inner) && element.find(given) == std::string_view::npos) {
      out.push_back(std::string(typed.substr(0, openBracket + 1)) + std::string(key) + "=");
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> CompletePath(const yang::SchemaNode& root, std::string_view typedText) {
  const std::string_view typed = typedText.empty() ? std::string_view("/") : typedText;
  const PathTextShape shape = ShapeOfPathText(typed);
  std::vector<std::string> out;
  if (shape.equals != std::string_view::npos) return out;
  auto parent = FindSchemaNode(root, typed.substr(0, shape.lastElement));
  if (!parent.ok() || !(*parent)->IsDir()) return out;
  const std::string_view stem = typed.substr(0, shape.lastElement);
  const std::string_view element = typed.substr(shape.lastElement);

  if (const size_t bracket = element.find('['); bracket != std::string_view::npos) {
    const yang::SchemaNode* list = (*parent)->Child(withoutModule(element.substr(0, bracket)));
    if (list == nullptr || !list->IsList()) return out;
    if (shape.openBracket != std::string_view::npos) return keyCandidates(*list, typed, shape);
    if (element.ends_with(']')) out.push_back(std::string(typed) + "/");
    return out;
  }
  for (const yang::SchemaNode* child : (*parent)->Dir) {
    if (!child->Name.starts_with(element)) continue;
    const std::string word = std::string(stem) + std::string(child->Name);
    if (child->IsDir()) out.push_back(word + "/");
    if (const auto listKeys = ListKeys(*child); !listKeys.empty()) {
      out.push_back(word + "[" + std::string(listKeys.front()) + "=");
    }
    if (!child->IsDir()) out.push_back(word);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace probe
