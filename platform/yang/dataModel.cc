#include "platform/yang/dataModel.h"

#include <algorithm>
#include <bit>

#include "platform/yang/internal/leafrefTarget.h"

namespace yang {

namespace {

size_t slotOf(const SchemaNode* node, size_t mask) {
  return static_cast<size_t>((reinterpret_cast<uintptr_t>(node) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

size_t countNodes(const SchemaNode& node) {
  size_t count = 1;
  for (const SchemaNode* child : node.Dir) count += countNodes(*child);
  return count;
}

// The leaf a leafref leaf ends at, through chains of leafrefs.
const SchemaNode* finalTarget(const SchemaNode& leaf) {
  const SchemaNode* at = &leaf;
  for (int hop = 0; hop <= DataModel::kMaxLeafrefChain; ++hop) {
    if (at->Type == nullptr || at->Type->Kind != TypeKind::kLeafref) return at == &leaf ? nullptr : at;
    at = LeafrefTarget(*at, at->Type->Path);
    if (at == nullptr) return nullptr;
  }
  return nullptr;
}

}  // namespace

DataModel::DataModel(const SchemaTree& schema, const EnumTypes& enumTypes, std::span<const ModuleRoot> modules)
    : schema_(schema), enumTypes_(enumTypes) {
  const size_t size = std::bit_ceil(2 * countNodes(schema.Root()));
  facts_.assign(size, NodeFacts());
  mask_ = size - 1;
  std::string path;
  visit(schema.Root(), 0, "", path, modules);
  // Leafrefs and enumerations of leafrefs need every node's facts in place.
  for (NodeFacts& facts : facts_) {
    if (facts.node == nullptr || facts.node->Type == nullptr) continue;
    facts.leafref = finalTarget(*facts.node);
    if (facts.leafref != nullptr && facts.enums.empty()) {
      if (const NodeFacts* target = this->facts(*facts.leafref)) {
        facts.enums = target->enums;
        facts.enumsByName = target->enumsByName;
      }
    }
  }
}

void DataModel::visit(const SchemaNode& node, uint32_t position, std::string_view module, std::string& path,
                      std::span<const ModuleRoot> modules) {
  const size_t length = path.size();
  if (node.Parent != nullptr) {
    path.append("/").append(node.Name);
    auto row = std::lower_bound(modules.begin(), modules.end(), path,
                                [](const ModuleRoot& r, const std::string& p) { return r.path < p; });
    if (row != modules.end() && row->path == path) module = row->module;
  }
  size_t slot = slotOf(&node, mask_);
  while (facts_[slot].node != nullptr) slot = (slot + 1) & mask_;
  NodeFacts& facts = facts_[slot];
  facts.node = &node;
  facts.module = module;
  facts.position = position;
  if (node.Kind == NodeKind::kLeaf) {
    facts.enums = enumsOfPath(path, false);
    facts.enumsByName = enumsOfPath(path, true);
  }
  uint32_t at = 0;
  for (const SchemaNode* child : node.Dir) visit(*child, at++, module, path, modules);
  path.resize(length);
}

std::span<const EnumValue* const> DataModel::enumsOfPath(const std::string& path, bool byName) {
  auto types = enumTypes_.find(path);
  if (types == enumTypes_.end()) return {};
  std::vector<const EnumValue*> all;
  for (const EnumType& type : types->second) {
    auto known = typeValues_.find(type.Name);
    if (known == typeValues_.end()) {
      std::vector<const EnumValue*>& list = lists_.emplace_back();
      if (type.Registry != nullptr) {
        if (auto rows = type.Registry->find(type.Name); rows != type.Registry->end()) {
          for (const auto& [number, info] : rows->second) {
            list.push_back(&values_.emplace_back(EnumValue{info.Name, info.DefiningModule, number, type.Name}));
          }
        }
      }
      known = typeValues_.emplace(type.Name, &list).first;
    }
    all.insert(all.end(), known->second->begin(), known->second->end());
  }
  if (byName) {
    std::stable_sort(all.begin(), all.end(), [](const EnumValue* a, const EnumValue* b) { return a->name < b->name; });
  }
  return lists_.emplace_back(std::move(all));
}

const DataModel::NodeFacts* DataModel::facts(const SchemaNode& node) const {
  for (size_t slot = slotOf(&node, mask_);; slot = (slot + 1) & mask_) {
    if (facts_[slot].node == &node) return &facts_[slot];
    if (facts_[slot].node == nullptr) return nullptr;
  }
}

std::string_view DataModel::ModuleOf(const SchemaNode& node) const {
  const NodeFacts* found = facts(node);
  return found == nullptr ? std::string_view() : found->module;
}

std::span<const EnumValue* const> DataModel::EnumValuesOf(const SchemaNode& leaf) const {
  const NodeFacts* found = facts(leaf);
  return found == nullptr ? std::span<const EnumValue* const>() : found->enums;
}

const EnumValue* DataModel::FindEnumValue(const SchemaNode& leaf, std::string_view module,
                                          std::string_view name) const {
  const NodeFacts* found = facts(leaf);
  if (found == nullptr) return nullptr;
  const auto byName = found->enumsByName;
  auto at = std::lower_bound(byName.begin(), byName.end(), name,
                             [](const EnumValue* value, std::string_view n) { return value->name < n; });
  for (; at != byName.end() && (*at)->name == name; ++at) {
    if (module.empty() || (*at)->module == module) return *at;
  }
  return nullptr;
}

const SchemaNode* DataModel::LeafrefTarget(const SchemaNode& leaf) const {
  const NodeFacts* found = facts(leaf);
  return found == nullptr ? nullptr : found->leafref;
}

uint32_t DataModel::Position(const SchemaNode& node) const {
  const NodeFacts* found = facts(node);
  return found == nullptr ? 0 : found->position;
}

}  // namespace yang
