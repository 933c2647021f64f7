/*
 * Completes a partly typed schema path. CompletePath scans the text for the start of its last
 * element and a bracket left open, then looks up the node named by the elements before. From there
 * it offers key names inside an open bracket, a "/" after a list element whose brackets are
 * closed, or the children whose names begin with what was typed.
 */
#include "cmd/gnmi/pathCompletion.h"

#include <algorithm>

#include "cmd/gnmi/schemaView.h"

namespace probe {

namespace {

// Where the element being typed starts, and the shape of what is typed.
struct Typed {
  size_t elementStart = 0;  // after the last "/" outside brackets
  size_t openBracket = std::string_view::npos;  // the "[" still open, if one is
  bool value = false;  // "=" outside brackets: a value follows
};

Typed scan(std::string_view text) {
  Typed typed;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      // The escaped byte is skipped, so "\]" inside a key value does not close the bracket.
      ++i;
    } else if (c == '[') {
      // Only the outermost bracket's place is kept; a nested one just raises depth.
      if (depth++ == 0) typed.openBracket = i;
    } else if (c == ']' && depth > 0) {
      if (--depth == 0) typed.openBracket = std::string_view::npos;
    } else if (depth == 0 && c == '/') {
      typed.elementStart = i + 1;
    } else if (depth == 0 && c == '=') {
      typed.value = true;
    }
  }
  return typed;
}

// Cuts at the first colon: "m:interface" becomes "interface", and a name without a colon stays
// whole.
std::string_view withoutModule(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Inside "name[...": the keys not given yet, as "KEY=".
std::vector<std::string> keyCandidates(const yang::SchemaNode& list, std::string_view typed, const Typed& shape) {
  std::vector<std::string> out;
  const size_t openBracket = shape.openBracket;
  const std::string_view inner = typed.substr(openBracket + 1);
  // After "=" the key's value is being typed, and the candidates here are key names only.
  if (inner.find('=') != std::string_view::npos) return out;
  const std::string_view element = typed.substr(shape.elementStart, openBracket - shape.elementStart);
  for (std::string_view key : ListKeys(list)) {
    // Searched for with its "[" and "=", so a given "[name2=" does not hide the key "name".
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
  const Typed shape = scan(typed);
  std::vector<std::string> out;
  if (shape.value) return out;
  auto parent = FindSchemaNode(root, typed.substr(0, shape.elementStart));
  if (!parent.ok() || !(*parent)->IsDir()) return out;
  const std::string_view stem = typed.substr(0, shape.elementStart);
  const std::string_view element = typed.substr(shape.elementStart);

  if (const size_t bracket = element.find('['); bracket != std::string_view::npos) {
    const yang::SchemaNode* list = (*parent)->Child(withoutModule(element.substr(0, bracket)));
    if (list == nullptr || !list->IsList()) return out;
    if (shape.openBracket != std::string_view::npos) return keyCandidates(*list, typed, shape);
    // With the brackets closed, "/" is the one continuation offered; text after the last "]" gets
    // nothing.
    if (element.ends_with(']')) out.push_back(std::string(typed) + "/");
    return out;
  }
  for (const yang::SchemaNode* child : (*parent)->Dir) {
    if (!child->Name.starts_with(element)) continue;
    const std::string word = std::string(stem) + std::string(child->Name);
    if (child->IsDir()) out.push_back(word + "/");
    // A list is also a directory and has given "name/" above; one without keys gives only that.
    if (const auto listKeys = ListKeys(*child); !listKeys.empty()) {
      out.push_back(word + "[" + std::string(listKeys.front()) + "=");
    }
    if (!child->IsDir()) out.push_back(word);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace probe
