/*
 * Builds the lookup tables that data trees read, in one walk over the schema, and answers queries
 * from them. The constructor sizes the facts table, gathers the distinct module names and calls
 * visit, which records module, position, rank, keys and enumeration values per node and adds up
 * what each subtree holds. A second pass resolves leafrefs, whose targets may come later in the
 * walk than they do. The spans and pointers handed out point to storage owned by deques, whose
 * elements stay put while more are added.
 */
#include "platform/yang/dataModel.h"

#include <algorithm>
#include <limits>

#include "platform/yang/internal/leafrefTarget.h"

namespace yang {

namespace {

size_t countNodes(const SchemaNode& node) {
  size_t count = 1;
  for (const SchemaNode* child : node.Dir) count += countNodes(*child);
  return count;
}

// Names ordered by length first: a search then compares bytes only of names
// as long as the one it looks for.
bool shorterOrBefore(std::string_view a, std::string_view b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

// The leaf a leafref leaf ends at, through chains of leafrefs.
const SchemaNode* finalTarget(const SchemaNode& leaf) {
  const SchemaNode* at = &leaf;
  // Hop 0 looks at leaf itself, so a leaf that is no leafref gives nullptr, while a chain a, b, c
  // gives c. The limit also ends chains that run in a circle.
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
  facts_.Reset(countNodes(schema.Root()));
  // Index 0 is the root's module, and nodes above the first matching row inherit it. The list
  // holds views, so the rows' texts must outlive the model.
  modules_.push_back("");
  for (const ModuleRoot& root : modules) {
    if (std::find(modules_.begin(), modules_.end(), root.module) == modules_.end()) modules_.push_back(root.module);
  }
  std::string path;
  visit(schema.Root(), 0, 0, path, modules);
  // Leafrefs and enumerations of leafrefs need every node's facts in place.
  for (const Facts& facts : facts_.slots()) {
    if (facts.node == nullptr || facts.node->Type == nullptr) continue;
    Details& detail = details_[facts.detail];
    detail.leafref = finalTarget(*facts.node);
    // A leafref without values of its own borrows its target's. The final target is no leafref, so
    // visit has already filled its values and the order of the slots does not matter.
    if (detail.leafref != nullptr && detail.enums.empty()) {
      if (const Details* target = details(*detail.leafref)) {
        const Details copy = *target;
        details_[facts.detail].enums = copy.enums;
        details_[facts.detail].enumsByName = copy.enumsByName;
      }
    }
  }
}

// path is shared by the recursion and cut back to its old length before returning. The result is
// the OR of the node's own flags and its children's, which SubtreeHolds reads later.
uint8_t DataModel::visit(const SchemaNode& node, uint32_t position, uint16_t module, std::string& path,
                         std::span<const ModuleRoot> roots) {
  const size_t length = path.size();
  if (node.Parent != nullptr) {
    path.append("/").append(node.Name);
    // The binary search needs roots sorted by path. Without an exact match the node keeps the
    // module passed down from its parent.
    auto row = std::lower_bound(roots.begin(), roots.end(), path,
                                [](const ModuleRoot& r, const std::string& p) { return r.path < p; });
    if (row != roots.end() && row->path == path) {
      module = static_cast<uint16_t>(std::find(modules_.begin(), modules_.end(), row->module) - modules_.begin());
    }
  }
  Facts& facts = facts_.Claim(hashOf(&node));
  facts.node = &node;
  facts.module = module;
  facts.position = position;
  facts.rank = position;
  facts.detail = static_cast<uint32_t>(details_.size());
  // This reference holds only until the recursion below, since a child's emplace_back may move the
  // vector.
  Details& detail = details_.emplace_back();
  if (node.Parent != nullptr && node.Parent->IsList()) {
    // Keys first, in "Key" order.
    const std::string_view keys = node.Parent->Key;
    uint32_t index = 0;
    uint32_t count = 0;
    bool key = false;
    for (size_t begin = 0; begin < keys.size();) {
      size_t end = std::min(keys.find(' ', begin), keys.size());
      if (keys.substr(begin, end - begin) == node.Name) {
        index = count;
        key = true;
      }
      ++count;
      begin = end + 1;
    }
    // With Key "name type" and children mtu, name, type in that order, name gets 0, type 1 and mtu
    // 2 + 0 = 2. Other leaves start at the key count, so they never collide with keys.
    facts.rank = key ? index : count + position;
  }
  if (node.IsList()) {
    std::vector<const SchemaNode*>& keys = keyLists_.emplace_back();
    for (size_t begin = 0; begin < node.Key.size();) {
      const size_t end = std::min(node.Key.find(' ', begin), node.Key.size());
      // A key name without a matching child is left out.
      if (const SchemaNode* key = node.Child(node.Key.substr(begin, end - begin))) keys.push_back(key);
      begin = end + 1;
    }
    detail.keys = keys;
  }
  if (node.Kind == NodeKind::kLeaf) {
    detail.enums = enumsOfPath(path, false);
    detail.enumsByName = enumsOfPath(path, true);
  }
  uint8_t holds = 0;
  if (node.Config == TriState::kFalse) holds |= kState;
  if (node.Mandatory == TriState::kTrue) holds |= kLimits;
  if (node.ListAttr != nullptr &&
      (node.ListAttr->MinElements > 0 || node.ListAttr->MaxElements != std::numeric_limits<uint64_t>::max())) {
    holds |= kLimits;
  }
  if (node.Type != nullptr && node.Type->Kind == TypeKind::kLeafref) holds |= kLeafrefs;
  uint32_t at = 0;
  for (const SchemaNode* child : node.Dir) holds |= visit(*child, at++, module, path, roots);
  path.resize(length);
  // Found again: the vector may not have moved, but the slot is the node's.
  const_cast<Facts*>(this->facts(node))->holds = holds;
  return holds;
}

// Joins the values of all types listed for path and keeps the result in lists_, so that the
// returned span stays valid. Each type's values are made once and shared by its leaves, which lets
// LeafValue compare them by address.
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
  // A stable sort keeps equal names in type order, so FindEnumValue without a module takes the one
  // from the earlier type.
  if (byName) std::stable_sort(all.begin(), all.end(), [](const EnumValue* a, const EnumValue* b) {
    return shorterOrBefore(a->name, b->name);
  });
  return lists_.emplace_back(std::move(all));
}

std::span<const EnumValue* const> DataModel::EnumValuesOf(const SchemaNode& leaf) const {
  const Details* found = details(leaf);
  return found == nullptr ? std::span<const EnumValue* const>() : found->enums;
}

const EnumValue* DataModel::FindEnumValue(const SchemaNode& leaf, std::string_view module,
                                          std::string_view name) const {
  const Details* found = details(leaf);
  if (found == nullptr) return nullptr;
  const auto byName = found->enumsByName;
  // The search must use the order that enumsByName was sorted in: "UP" comes before "DOWN" because
  // it is shorter. Equal names from several modules stand side by side, and the loop tries each.
  auto at = std::lower_bound(byName.begin(), byName.end(), name,
                             [](const EnumValue* value, std::string_view n) { return shorterOrBefore(value->name, n); });
  for (; at != byName.end() && (*at)->name == name; ++at) {
    if (module.empty() || (*at)->module == module) return *at;
  }
  return nullptr;
}

const SchemaNode* DataModel::LeafrefTarget(const SchemaNode& leaf) const {
  const Details* found = details(leaf);
  return found == nullptr ? nullptr : found->leafref;
}

std::span<const SchemaNode* const> DataModel::KeyLeaves(const SchemaNode& list) const {
  const Details* found = details(list);
  return found == nullptr ? std::span<const SchemaNode* const>() : found->keys;
}

}  // namespace yang
