/*
 * Applies a group of changes to a Tree under one new version, to be kept or taken back together.
 * The constructor raises the version and notes the old sizes of the logs; the mutators record
 * their inverse in undo_ and stamp the changed node and its ancestors. The destructor tidies up
 * after a commit, or else replays undo_ backwards. Records hold raw node pointers and positions,
 * so each one depends on the later ones having been undone first.
 */
#include "tools/gnmi-target/edit.h"

#include <algorithm>

#include "tools/gnmi-target/paths.h"

namespace gnmitarget {

Edit::Edit(Tree& tree)
    : tree_(tree), oldVersion_(tree.version_), oldDeletions_(tree.deletions_.size()),
      oldTouched_(tree.touched_.size()), oldOverflowed_(tree.overflowed_) {
  ++tree_.version_;
}

Edit::~Edit() {
  if (!committed_) {
    rollback();
    return;
  }
  tree_.forgetDetached();
  // Keep the deletion log bounded: drop the older half once it is full.
  std::vector<Deletion>& log = tree_.deletions_;
  // Only after a commit: rollback cuts the log to its size at the start, counted from the front,
  // which must not have moved.
  if (log.size() > Tree::kDeletionLog) log.erase(log.begin(), log.begin() + static_cast<long>(log.size() / 2));
}

// Marks node and its ancestors with the edit's version; the walk stops at the
// first ancestor already marked, so each node is recorded once.
void Edit::stamp(Node& node) {
  tree_.noteChange(node);
  for (Node* at = &node; at != nullptr && at->changed != tree_.version_; at = at->parent) {
    undo_.push_back({Undo::Kind::kStamp, at, 0, nullptr, {}, at->changed});
    at->changed = tree_.version_;
  }
}

void Edit::SetLeaf(Node& leaf, Scalar value) {
  // An equal value leaves no trace: no undo record and no new stamp.
  if (leaf.value == value) return;
  undo_.push_back({Undo::Kind::kValue, &leaf, 0, nullptr, std::move(leaf.value), 0});
  leaf.value = std::move(value);
  stamp(leaf);
}

Node& Edit::AddChild(Node& parent, std::string_view name, Node::Kind kind, std::string_view module) {
  auto node = std::make_unique<Node>();
  node->kind = kind;
  node->name = Intern(tree_.names_, module.empty() ? parent.module() : module, name);
  node->parent = &parent;
  Node& added = *node;
  parent.children.push_back(std::move(node));
  if (parent.kind == Node::Kind::kList) tree_.dropIndex(parent);  // an entry without its keys yet
  // Recorded before stamp, so that the reverse replay resets the node's stamp first and frees the
  // node afterwards. The other way round it would write to a freed node.
  undo_.push_back({Undo::Kind::kAdded, &parent, 0, nullptr, {}, 0});
  stamp(added);
  return added;
}

Node& Edit::AddEntry(Node& list, const std::vector<std::pair<std::string_view, Scalar>>& keys) {
  auto entry = std::make_unique<Node>();
  entry->name = list.name;
  entry->parent = &list;
  Node& added = *entry;
  list.children.push_back(std::move(entry));
  undo_.push_back({Undo::Kind::kAdded, &list, 0, nullptr, {}, 0});
  stamp(added);
  for (const auto& [name, value] : keys) SetLeaf(AddChild(added, name, Node::Kind::kLeaf), value);
  // Indexed last, once its key leaves carry their values.
  tree_.reindex(list, added);
  return added;
}

void Edit::Remove(Node& node) {
  // The node must have a parent, so the root cannot be removed this way.
  NodeChildren& siblings = node.parent->children;
  auto at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& child) { return child.get() == &node; });
  removeAt(*node.parent, {static_cast<size_t>(at - siblings.begin())}, true);
}

// The indexes must ascend without repeats, since the pass compares only with the next one. For
// children a b c d e and {1, 3}: b leaves, c moves to slot 1, d leaves, e moves to slot 2, and
// truncate(3) keeps a c e. Rollback inserts b at 1, then d at 3.
void Edit::removeAt(Node& parent, const std::vector<size_t>& indexes, bool logged) {
  if (indexes.empty()) return;
  NodeChildren& children = parent.children;
  // Paths first: a path is built from the parent's children, which the pass
  // below moves about.
  std::vector<const Node*> leaving;
  for (size_t i : indexes) {
    if (logged) tree_.deletions_.push_back({tree_.version_, ConcretePath(*children[i])});
    if (parent.kind == Node::Kind::kList) tree_.unindex(parent, *children[i]);
    leaving.push_back(children[i].get());
  }
  if (!tree_.index_.empty()) tree_.dropIndexesBelow(parent, leaving);
  std::vector<std::pair<size_t, std::unique_ptr<Node>>> removed;
  size_t kept = indexes.front(), next = 0;
  for (size_t i = indexes.front(); i < children.size(); ++i) {
    if (next < indexes.size() && indexes[next] == i) {
      ++next;
      children[i]->parent = nullptr;
      // The node lives on, later in the undo log, so older records that point at it stay valid.
      removed.emplace_back(i, std::move(children[i]));
      continue;
    }
    children[kept++] = std::move(children[i]);
  }
  children.truncate(kept);
  // From the last index down: undone in reverse, each goes back where it was.
  for (auto at = removed.rbegin(); at != removed.rend(); ++at)
    undo_.push_back({Undo::Kind::kRemoved, &parent, at->first, std::move(at->second), {}, 0});
  stamp(parent);
}

void Edit::rollback() {
  for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) {
    Node& node = *undo->node;
    switch (undo->kind) {
      case Undo::Kind::kValue: node.value = std::move(undo->value); break;
      case Undo::Kind::kAdded:
        // The entry's keys are gone already, so its list's index cannot find it.
        if (node.kind == Node::Kind::kList) tree_.dropIndex(node);
        // An index of the added list itself must go before that list is freed.
        if (node.children.back()->kind == Node::Kind::kList) tree_.dropIndex(*node.children.back());
        // Later changes are undone by now, so the added child is the last one again.
        node.children.pop_back();
        break;
      case Undo::Kind::kRemoved: {
        Node& restored = *undo->removed;
        restored.parent = &node;
        node.children.insert(node.children.begin() + undo->index, std::move(undo->removed));
        if (node.kind == Node::Kind::kList) tree_.reindex(node, restored);
        break;
      }
      case Undo::Kind::kStamp: node.changed = undo->stamp; break;
    }
  }
  tree_.deletions_.resize(oldDeletions_);
  // The min keeps resize from padding a list that is already shorter than at the start.
  tree_.touched_.resize(std::min(tree_.touched_.size(), oldTouched_));
  tree_.overflowed_ = oldOverflowed_;
  tree_.version_ = oldVersion_;
}

}  // namespace gnmitarget
