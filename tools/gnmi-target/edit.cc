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
  node->name = std::string(name);
  node->module = module.empty() || module == parent.module ? parent.module : *tree_.modules_.emplace(module).first;
  node->parent = &parent;
  Node& added = *node;
  parent.children.push_back(std::move(node));
  undo_.push_back({Undo::Kind::kAdded, &parent, 0, nullptr, {}, 0});
  stamp(added);
  return added;
}

void Edit::Remove(Node& node, bool logged) {
  Node& parent = *node.parent;
  if (logged) tree_.deletions_.push_back({tree_.version_, ConcretePath(node)});
  auto at = std::find_if(parent.children.begin(), parent.children.end(),
                         [&](const std::unique_ptr<Node>& child) { return child.get() == &node; });
  size_t index = static_cast<size_t>(at - parent.children.begin());
  undo_.push_back({Undo::Kind::kRemoved, &parent, index, std::move(*at), {}, 0});
  parent.children.erase(at);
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
