#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/error.h"
#include "platform/gnmi/gnmi.pb.h"
#include "platform/yang/dataTree.h"

namespace yang {

// A list's entries: the ring's last entry, how many there are, and, once the
// list outgrows a scan, an open-addressing index of entries by key hash.
struct ListIndex {
  Node* last = nullptr;  // first, where Node::lastChild reads it
  uint32_t count = 0;
  uint32_t mask = 0;  // slots - 1; no index while slots is null
  Node** slots = nullptr;
  bool unsorted = false;  // entries appended out of key order, to be sorted by SortEntries
};
static_assert(std::is_standard_layout_v<ListIndex>);

// One node on the way from the root to where an operation works: its schema
// node, the data node (null while absent) and, for a list entry, its keys.
struct Step {
  const SchemaNode* schema = nullptr;
  Node* node = nullptr;
  Node::Shape shape = Node::Shape::kContainer;
  std::vector<LeafValue> keys;  // an entry's keys in "Key" order; texts point into the path
  bool wildcard = false;  // a list element whose keys are left out or "*"
  uint32_t nextChild = 0;  // decoding: where in Dir the next member is looked for first
};

// What the tree's operations share: the node store, the rings and the index.
// Not for users of the tree.
struct TreeAccess {
  // The stamp of the change a mutating call is making: one above Version().
  static uint64_t NextStamp(const DataTree& tree) { return tree.version_ + 1; }
  static void Commit(DataTree& tree, uint64_t stamp) { tree.version_ = stamp; }
  static Node& Root(DataTree& tree) { return *tree.root_; }
  static bool RecordsRemovals(const DataTree& tree) { return tree.recordRemovals_; }
  static void AddRemoval(DataTree& tree, gnmi::Path path, uint64_t stamp) {
    tree.removals_.push_back({std::move(path), stamp});
  }

  // Nodes.
  static Node* NewNode(DataTree& tree, const SchemaNode& schema, Node::Shape shape, uint64_t stamp);
  // Frees node and everything below it (not unlinking it from its parent).
  static void FreeSubtree(DataTree& tree, Node* node);
  // Frees everything below node, which is left without children.
  static void FreeChildren(DataTree& tree, Node& node);
  static Node* Last(const Node& parent);
  // The ring that ends at last, first to last.
  static Node::Children Ring(const Node* last) {
    return {Node::Iterator(last == nullptr ? nullptr : last->next_, last), Node::Iterator(nullptr, nullptr)};
  }
  static void SetStamp(Node& node, uint64_t stamp) { node.stamp_ = stamp; }

  // Values. Store copies value's text into the tree; returns whether the
  // value differed from what the leaf held.
  static bool Store(DataTree& tree, Node& leaf, const LeafValue& value);

  // Children of containers and entries, in order (entries: keys first).
  static Node* FindChild(const Node& parent, const SchemaNode& schema);
  // The child for schema, created (and stamped) when absent.
  static Node* EnsureChild(DataTree& tree, Node& parent, const SchemaNode& schema, uint64_t stamp, bool* created);
  // Unlinks and frees child of parent (a container or entry); a list's or
  // leaf-list's last entry or item removes that node too (see RemoveEntry).
  static void RemoveChild(DataTree& tree, Node& parent, Node* child);

  // Entries. The entry of list (a list node) with keys, or null.
  static Node* FindEntry(const Node& list, std::span<const LeafValue> keys);
  // The entry with keys, created with its key leaves when absent. A new
  // entry goes to its place in key order (for system-ordered lists), which
  // costs a walk when it does not belong at the end; with deferOrder a long
  // list instead takes it at the end, marked unsorted, and the caller calls
  // SortEntries once it has added all it adds.
  static Node* EnsureEntry(DataTree& tree, Node& list, std::span<const LeafValue> keys, uint64_t stamp,
                           bool* created, bool deferOrder = false);
  // Puts an unsorted list's entries in key order: O(n log n) once, where
  // placing each entry would have walked the list.
  static void SortEntries(Node& list);
  // Unlinks and frees entry from list. May move another entry's node into
  // entry's place.
  static void RemoveEntry(DataTree& tree, Node& list, Node* entry);
  // The key values of an entry, in "Key" order.
  static void EntryKeys(const Node& entry, std::vector<LeafValue>& keys);

  // Leaf-list items: adds value unless an equal item is present; returns
  // whether it added it.
  static bool AddItem(DataTree& tree, Node& leafList, const LeafValue& value, uint64_t stamp);

  // The key leaf names of a list schema node, in "Key" order.
  static std::vector<std::string_view> KeyNames(const SchemaNode& list);

  // Paths. Resolves prefix+path into steps (steps[0] the root), finding
  // existing nodes; with create, creating containers, lists and entries on
  // the way (stamped). allowWildcards lets list elements leave keys out.
  static base::Error Resolve(const DataTree& tree, const gnmi::Path& prefix, const gnmi::Path& path,
                             bool allowWildcards, std::vector<Step>& steps);
  static void Materialize(DataTree& tree, std::vector<Step>& steps, uint64_t stamp);
  // The gNMI path of steps (entries contribute their keys).
  static gnmi::Path PathOf(std::span<const Step> steps);
  // Its text, as violations name it.
  static std::string PathTextOf(std::span<const Step> steps);
  // The key values of steps' entries render as key texts.
  static void AddElem(gnmi::Path& path, const Node& node);
};

// A key value as path texts write it: "\\" and "]" escaped with "\\".
std::string EscapeKeyText(std::string_view value);

// Total order of key values (see DataTree's shapes): numbers by value, texts
// with digit runs compared as numbers, then byte order.
int CompareLeafValues(const LeafValue& a, const LeafValue& b);

}  // namespace yang
