#include "tools/gnmi-target/edit.h"

#include <algorithm>

#include "tools/gnmi-target/paths.h"

namespace gnmitarget {

Edit::Edit(Tree& tree) : tree_(tree), oldVersion_(tree.version_), oldDeletions_(tree.deletions_.size()) {
  ++tree_.version_;
}

Edit::~Edit() {
  if (!committed_) {
    rollback();
    return;
  }
  // Keep the deletion log bounded: drop the older half once it is full.
  std::vector<Deletion>& log = tree_.deletions_;
  if (log.size() > Tree::kDeletionLog) log.erase(log.begin(), log.begin() + static_cast<long>(log.size() / 2));
}

// Marks node and its ancestors with the edit's version; the walk stops at the
// first ancestor already marked, so each node is recorded once.
void Edit::stamp(Node& node) {
  for (Node* at = &node; at != nullptr && at->changed != tree_.version_; at = at->parent) {
    undo_.push_back({Undo::Kind::kStamp, at, 0, nullptr, {}, at->changed});
    at->changed = tree_.version_;
  }
}

void Edit::SetLeaf(Node& leaf, Scalar value) {
  if (leaf.value == value) return;
  undo_.push_back({Undo::Kind::kValue, &leaf, 0, nullptr, std::move(leaf.value), 0});
  leaf.value = std::move(value);
  stamp(leaf);
}

Node& Edit::AddChild(Node& parent, std::string_view name, Node::Kind kind, std::string_view module) {
  auto node = std::make_unique<Node>();
  node->kind = kind;
  node->name = Intern(tree_.names_, name);
  node->module = module.empty() || parent.module == module ? parent.module : Intern(tree_.names_, module);
  node->parent = &parent;
  Node& added = *node;
  parent.children.push_back(std::move(node));
  undo_.push_back({Undo::Kind::kAdded, &parent, 0, nullptr, {}, 0});
  stamp(added);
  return added;
}

void Edit::Remove(Node& node, bool logged) {
  RemoveChildren(*node.parent, [&](const Node& child) { return &child == &node; }, logged);
}

void Edit::removeMarked(Node& parent, const std::vector<bool>& marked, bool logged) {
  std::vector<std::unique_ptr<Node>>& children = parent.children;
  std::vector<std::pair<size_t, std::unique_ptr<Node>>> removed;
  size_t kept = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    if (!marked[i]) {
      children[kept++] = std::move(children[i]);
      continue;
    }
    if (logged) tree_.deletions_.push_back({tree_.version_, ConcretePath(*children[i])});
    removed.emplace_back(i, std::move(children[i]));
  }
  if (removed.empty()) return;
  children.resize(kept);
  // From the last index down: undone in reverse, each goes back where it was.
  for (auto at = removed.rbegin(); at != removed.rend(); ++at)
    undo_.push_back({Undo::Kind::kRemoved, &parent, at->first, std::move(at->second), {}, 0});
  stamp(parent);
}

void Edit::rollback() {
  for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) {
    switch (undo->kind) {
      case Undo::Kind::kValue: undo->node->value = std::move(undo->value); break;
      case Undo::Kind::kAdded: undo->node->children.pop_back(); break;
      case Undo::Kind::kRemoved:
        undo->node->children.insert(undo->node->children.begin() + static_cast<long>(undo->index),
                                    std::move(undo->removed));
        break;
      case Undo::Kind::kStamp: undo->node->changed = undo->stamp; break;
    }
  }
  tree_.deletions_.resize(oldDeletions_);
  tree_.version_ = oldVersion_;
}

}  // namespace gnmitarget
