/*
 * Resolves a data path to its schema node and recognises the counter types by name. FindSchemaNode
 * takes the path one element at a time and hands each bare name to findChild, which also searches
 * inside choice and case nodes. The two are separate steps: a caller first finds the leaf, then
 * asks IsCounter about it.
 */
#include "telemetry/leafSchema.h"

#include <string_view>

#include "telemetry/update.h"

namespace telemetry {

namespace {

// Choices and cases nest a few levels at most; the bound keeps a hostile
// schema from recursing without end.
constexpr int kMaxChoiceDepth = 8;

const yang::SchemaNode* findChild(const yang::SchemaNode& node, std::string_view name, int depth) {
  if (const yang::SchemaNode* child = node.Child(name); child != nullptr) return child;
  // A direct child wins over one inside a choice. Entry is at depth 0, so names under eight nested
  // choice or case nodes are still found.
  if (depth == kMaxChoiceDepth) return nullptr;
  for (const yang::SchemaNode* child : node.Dir) {
    if (child->Kind != yang::NodeKind::kChoice && child->Kind != yang::NodeKind::kCase) continue;
    if (const yang::SchemaNode* found = findChild(*child, name, depth + 1); found != nullptr) return found;
  }
  return nullptr;
}

}  // namespace

const yang::SchemaNode* FindSchemaNode(const yang::SchemaNode& root, std::span<const gnmi::PathElem* const> path) {
  const yang::SchemaNode* node = &root;
  for (const gnmi::PathElem* elem : path) {
    // The depth restarts for each element; an empty path yields root itself.
    node = findChild(*node, BareName(elem->name()), 0);
    if (node == nullptr) return nullptr;
  }
  return node;
}

bool IsCounter(const yang::SchemaNode& leaf) {
  if (leaf.Type == nullptr) return false;
  constexpr std::string_view kCounterTypes[] = {"counter32", "counter64", "zero-based-counter32",
                                                "zero-based-counter64"};
  for (std::string_view name : kCounterTypes) {
    if (leaf.Type->Name == name) return true;
  }
  return false;
}

}  // namespace telemetry
