#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/gnmi-target/tree.h"

namespace gnmitarget {

// Edit makes the changes of one request to a tree so that they can be taken
// back: every change records how to undo it, and an edit that is not
// committed undoes them all in reverse order, leaving the tree, its version,
// its change marks, its deletion log and its noted changes exactly as they
// were. All changes of
// one edit carry one new tree version. Not synchronised: the caller holds the
// store's write lock.
class Edit {
 public:
  explicit Edit(Tree& tree);
  ~Edit();
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;

  void Commit() { committed_ = true; }

  Tree& tree() { return tree_; }

  // Stores value into leaf; a value equal to the old one is no change.
  void SetLeaf(Node& leaf, Scalar value);
  // Adds a node at the end of parent's children, in module ("": parent's).
  // List entries are added with AddEntry.
  Node& AddChild(Node& parent, std::string_view name, Node::Kind kind, std::string_view module = {});
  // Adds an entry with its key leaves at the end of list, indexed by them.
  Node& AddEntry(Node& list, const std::vector<std::pair<std::string_view, Scalar>>& keys);
  // Takes node out of the tree, logged as a deletion for subscribers.
  void Remove(Node& node);
  // Takes the children of parent that gone(child) selects out in one pass,
  // so emptying a list of a million entries is not a million searches.
  template <typename F>
  void RemoveChildren(Node& parent, F&& gone, bool logged) {
    std::vector<size_t> indexes;
    for (size_t i = 0; i < parent.children.size(); ++i)
      if (gone(static_cast<const Node&>(*parent.children[i]))) indexes.push_back(i);
    removeAt(parent, indexes, logged);
  }

 private:
  struct Undo {
    enum class Kind { kValue, kAdded, kRemoved, kStamp } kind;
    Node* node;                    // the leaf, the parent added to or removed from, the stamped node
    size_t index = 0;              // where a removed node was
    std::unique_ptr<Node> removed;
    Scalar value;                  // a leaf's old value
    uint64_t stamp = 0;            // a node's old change mark
  };

  void stamp(Node& node);
  // Removes the children at indexes, in ascending order.
  void removeAt(Node& parent, const std::vector<size_t>& indexes, bool logged);
  void rollback();

  Tree& tree_;
  uint64_t oldVersion_;
  size_t oldDeletions_;
  size_t oldTouched_;
  bool oldOverflowed_;
  bool committed_ = false;
  std::vector<Undo> undo_;
};

}  // namespace gnmitarget
