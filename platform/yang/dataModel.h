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
// keeps no copy of them. Built once per schema, when the first tree needs it,
// never at process start; immutable afterwards, so any thread may read it.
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
  std::string_view ModuleOf(const SchemaNode& node) const;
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
  uint32_t Position(const SchemaNode& node) const;

  static constexpr int kMaxLeafrefChain = 32;

 private:
  struct NodeFacts {
    const SchemaNode* node = nullptr;
    std::string_view module;
    uint32_t position = 0;
    const SchemaNode* leafref = nullptr;
    std::span<const EnumValue* const> enums;  // by type, then number
    std::span<const EnumValue* const> enumsByName;
  };
  void visit(const SchemaNode& node, uint32_t position, std::string_view module, std::string& path,
             std::span<const ModuleRoot> modules);
  std::span<const EnumValue* const> enumsOfPath(const std::string& path, bool byName);
  const NodeFacts* facts(const SchemaNode& node) const;

  const SchemaTree& schema_;
  const EnumTypes& enumTypes_;
  // Open addressing by node address: read for every node decoded or encoded.
  std::vector<NodeFacts> facts_;
  size_t mask_ = 0;
  std::deque<EnumValue> values_;
  std::deque<std::vector<const EnumValue*>> lists_;
  std::unordered_map<std::string_view, const std::vector<const EnumValue*>*> typeValues_;
};

}  // namespace yang
