#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/yang/enumeration.h"
#include "platform/yang/moduleRoot.h"
#include "platform/yang/probeTable.h"
#include "platform/yang/schemaNode.h"
#include "platform/yang/schemaTree.h"

namespace yang {

// One enumeration value or identity as a data tree holds it: its YANG name, its
// defining module ("" for enumerations), its number in the binding's registry
// and its type's registry name. Owned by the DataModel that found it.
struct EnumValue {
  std::string_view name;  // "ethernetCsmacd", "UP"
  std::string_view module;  // "iana-if-type"; "" for a YANG enumeration
  int64_t number = 0;
  std::string_view typeName;  // registry key ("E_IETFInterfaces_InterfaceType"); never shown to users
};

// DataModel is what data trees need besides the schema tree: each node's module
// name (from the binding's ModuleRoots: a node belongs to its parent's module
// unless a row names its data path), the enumeration values its leaves may take (from EnumTypes, keyed by
// the leaf's data path without module names), each leafref's target node and
// each node's position among its siblings. It refers to the schema nodes and
// keeps no copy of them. Build one per schema when the first tree is needed,
// not at process start (it walks the schema once: a few milliseconds for the
// catalogue); immutable afterwards, so any thread may read it and any number
// of trees may share it.
// schema, enumTypes and the registries they point at must outlive it.
//
//   yang::DataModel model(*openconfig::SchemaTree(), openconfig::EnumTypes(), openconfig::ModuleRoots());
//   yang::DataTree tree(model);
class DataModel {
 public:
  DataModel(const SchemaTree& schema, const EnumTypes& enumTypes, std::span<const ModuleRoot> modules);
  DataModel(const DataModel&) = delete;
  DataModel& operator=(const DataModel&) = delete;

  const SchemaTree& schema() const { return schema_; }
  const SchemaNode& root() const { return schema_.Root(); }

  // The module name of node ("openconfig-interfaces"); "" for the root.
  std::string_view ModuleOf(const SchemaNode& node) const {
    const Facts* found = facts(node);
    return found == nullptr ? std::string_view() : modules_[found->module];
  }
  // The enumeration values and identities node's value may take, in registry
  // order of their types, then by number; empty for other leaves. For a leafref
  // those of its target.
  std::span<const EnumValue* const> EnumValuesOf(const SchemaNode& leaf) const;
  // The value named name ("ethernetCsmacd") among EnumValuesOf(leaf) whose
  // module is module, or any module when module is ""; nullptr when none.
  const EnumValue* FindEnumValue(const SchemaNode& leaf, std::string_view module, std::string_view name) const;
  // The node a leafref leaf (or leaf-list) refers to, following chains of
  // leafrefs to the first leaf that is not one; nullptr when the path names no
  // node or the chain is longer than kMaxLeafrefChain. nullptr for other nodes.
  const SchemaNode* LeafrefTarget(const SchemaNode& leaf) const;
  // node's position among its parent's children in schema order (Dir order).
  uint32_t Position(const SchemaNode& node) const {
    const Facts* found = facts(node);
    return found == nullptr ? 0 : found->position;
  }
  // Where node comes among the children of a data node of its parent: for a
  // list's children its place in "Key" for keys, the key count plus Position
  // for the others; Position for a container's children.
  uint32_t Rank(const SchemaNode& node) const {
    const Facts* found = facts(node);
    return found == nullptr ? 0 : found->rank;
  }

  // What the schema below a node (the node included) holds that whole-tree
  // validation looks for, so that a walk may pass over subtrees without any.
  enum Holds : uint8_t {
    kLeafrefs = 1,  // leafref leaves or leaf-lists
    kState = 2,  // `config false` nodes
    kLimits = 4,  // mandatory leaves, lists or leaf-lists with min-elements or max-elements
  };
  bool SubtreeHolds(const SchemaNode& node, uint8_t what) const {
    const Facts* found = facts(node);
    return found == nullptr || (found->holds & what) != 0;
  }

  // The key leaves of a list, in "Key" order; empty for other nodes.
  std::span<const SchemaNode* const> KeyLeaves(const SchemaNode& list) const;

  // Whether two results of ModuleOf name one module. Cheaper than comparing
  // the texts: ModuleOf hands out one view per module root.
  static bool SameModule(std::string_view a, std::string_view b) {
    return (a.data() == b.data() && a.size() == b.size()) || a == b;
  }

  static constexpr int kMaxLeafrefChain = 32;

 private:
  // What decoding and encoding read for nearly every node, kept small so
  // that the table stays in cache; the rest is in details_.
  struct Facts {
    const SchemaNode* node = nullptr;
    uint32_t position = 0;
    uint32_t rank = 0;
    uint32_t detail = 0;  // index into details_
    uint16_t module = 0;  // index into modules_
    uint8_t holds = 0;  // Holds of the subtree
    bool operator==(const Facts&) const = default;
  };
  struct Details {
    const SchemaNode* leafref = nullptr;
    std::span<const EnumValue* const> enums;  // by type, then number
    std::span<const EnumValue* const> enumsByName;
    std::span<const SchemaNode* const> keys;
  };

  // Records node and its subtree; returns what the subtree holds.
  uint8_t visit(const SchemaNode& node, uint32_t position, uint16_t module, std::string& path,
                std::span<const ModuleRoot> roots);
  std::span<const EnumValue* const> enumsOfPath(const std::string& path, bool byName);
  const Details* details(const SchemaNode& node) const {
    const Facts* found = facts(node);
    return found == nullptr ? nullptr : &details_[found->detail];
  }
  const Facts* facts(const SchemaNode& node) const {
    return facts_.Find(hashOf(&node), [&](const Facts& facts) { return facts.node == &node; });
  }
  static uint64_t hashOf(const SchemaNode* node) {
    return (reinterpret_cast<uintptr_t>(node) >> 4) * 0x9E3779B97F4A7C15ull >> 20;
  }

  const SchemaTree& schema_;
  const EnumTypes& enumTypes_;
  ProbeTable<Facts> facts_;  // by node address
  std::vector<Details> details_;
  std::vector<std::string_view> modules_;  // "" first
  std::deque<EnumValue> values_;
  std::deque<std::vector<const EnumValue*>> lists_;
  std::deque<std::vector<const SchemaNode*>> keyLists_;
  std::unordered_map<std::string_view, const std::vector<const EnumValue*>*> typeValues_;
};

}  // namespace yang
