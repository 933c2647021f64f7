#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/yang/schemaNode.h"

namespace generated_test {

// The data path of a node below the root, without module names ("/" for the root).
inline std::string DataPath(const yang::SchemaNode& node) {
  if (node.Parent == nullptr) return "/";
  std::vector<std::string_view> names;
  for (const yang::SchemaNode* n = &node; n->Parent != nullptr; n = n->Parent) names.push_back(n->Name);
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) path.append("/").append(*it);
  return path;
}

// "0..65535", intervals joined by " | ", negative bounds with a minus sign.
inline std::string RangeText(std::span<const yang::Interval> range) {
  std::string text;
  auto append = [&](const yang::Number& n) {
    if (n.Kind == yang::NumberKind::kNegative) text += '-';
    text += std::to_string(n.Value);
  };
  for (const yang::Interval& interval : range) {
    if (!text.empty()) text += " | ";
    append(interval.Min);
    text += "..";
    append(interval.Max);
  }
  return text;
}

// The keywords of a node's "Exts", in order.
inline std::vector<std::string> ExtKeywords(const yang::SchemaNode& node) {
  std::vector<std::string> keywords;
  for (const yang::Statement& ext : node.Extras->Exts) keywords.emplace_back(ext.Keyword);
  return keywords;
}

// Every node of the tree below and including root, depth first.
template <typename Visit>
void ForEachNode(const yang::SchemaNode& root, Visit&& visit) {
  std::vector<const yang::SchemaNode*> pending{&root};
  while (!pending.empty()) {
    const yang::SchemaNode* node = pending.back();
    pending.pop_back();
    visit(*node);
    for (const yang::SchemaNode* child : node->Dir) pending.push_back(child);
  }
}

}  // namespace generated_test
