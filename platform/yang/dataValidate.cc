#include "platform/yang/dataValidate.h"

#include <unordered_map>
#include <unordered_set>

#include "platform/base/quote.h"
#include "platform/yang/dataPath.h"
#include "platform/yang/internal/leafrefTarget.h"
#include "platform/yang/internal/treeAccess.h"

namespace yang {

namespace {

constexpr std::string_view kStateData = "state data, not configuration";

// The path text of the nodes from the root down (lists show their name,
// entries their keys).
std::string chainText(std::span<const Node* const> chain) {
  std::string text;
  std::vector<LeafValue> keys;
  for (size_t i = 1; i < chain.size(); ++i) {
    const Node& node = *chain[i];
    if (node.shape() == Node::Shape::kEntry) {
      TreeAccess::EntryKeys(node, keys);
      const std::vector<std::string_view> names = TreeAccess::KeyNames(node.schema());
      for (size_t k = 0; k < names.size() && k < keys.size(); ++k) {
        text.append("[").append(names[k]).append("=").append(EscapeKeyText(LeafValueText(keys[k]))).append("]");
      }
    } else {
      text.append("/").append(node.schema().Name);
    }
  }
  return text.empty() ? "/" : text;
}

std::string childText(std::span<const Node* const> chain, std::string_view name) {
  std::string text = chainText(chain);
  return (text == "/" ? "" : text) + "/" + std::string(name);
}

// The data node a relative leafref path names from leaf's parent (an entry
// or container), when it stays within that subtree: "../config/name".
const Node* relativeTarget(const Node& parent, std::string_view path) {
  if (!path.starts_with("../")) return nullptr;
  const Node* at = &parent;
  size_t begin = 3;
  while (begin < path.size() && at != nullptr) {
    size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view step = StripPrefix(path.substr(begin, end - begin));
    if (step == ".." || step.find('[') != std::string_view::npos) return nullptr;
    at = at->Child(step);
    begin = end + 1;
  }
  return at;
}

const SchemaNode* topOf(const SchemaNode* node) {
  while (node != nullptr && node->Parent != nullptr && node->Parent->Parent != nullptr) node = node->Parent;
  return node;
}

class Validator {
 public:
  Validator(const DataTree& tree, const DataValidateOptions& options)
      : tree_(tree),
        options_(options),
        wanted_(DataModel::kLeafrefs | (options.configOnly ? DataModel::kState : 0) |
                (options.complete ? DataModel::kLimits : 0)) {}

  Violations violations;

  void run() {
    chain_.push_back(&tree_.root());
    container(tree_.root());
    chain_.pop_back();
    checkLeafrefs();
  }

 private:
  void add(std::string path, std::string reason) { violations.push_back({std::move(path), std::move(reason)}); }

  void container(const Node& node) {
    for (const Node& child : node.children()) {
      if (options_.configOnly && child.schema().Config == TriState::kFalse) {
        add(childText(chain_, child.schema().Name), std::string(kStateData));
        continue;
      }
      if (!tree_.model().SubtreeHolds(child.schema(), wanted_)) continue;
      chain_.push_back(&child);
      switch (child.shape()) {
        case Node::Shape::kContainer:
          container(child);
          break;
        case Node::Shape::kList:
          for (const Node& entry : child.children()) {
            chain_.push_back(&entry);
            keys(entry);
            container(entry);
            chain_.pop_back();
          }
          counted(child.schema(), child.size());
          break;
        case Node::Shape::kLeafList:
          counted(child.schema(), child.size());
          for (const Node& item : child.children()) leaf(item);
          break;
        case Node::Shape::kLeaf:
          leaf(child);
          break;
        case Node::Shape::kEntry:
          break;
      }
      chain_.pop_back();
    }
    if (options_.complete) mandatory(node.schema(), &node);
  }

  // An entry's key leaves that refer to leaves in the entry hold their values.
  void keys(const Node& entry) {
    const size_t count = tree_.model().KeyLeaves(entry.schema()).size();
    size_t at = 0;
    for (const Node& key : entry.children()) {
      if (at++ == count) break;
      const YangType* type = key.schema().Type;
      if (type == nullptr || type->Kind != TypeKind::kLeafref) continue;
      const Node* target = relativeTarget(entry, type->Path);
      if (target == nullptr || target->shape() != Node::Shape::kLeaf) continue;
      if (!(target->value() == key.value())) {
        std::string path = chainText(chain_);
        path += type->Path.substr(2);
        add(std::move(path), "holds " + base::Quote(LeafValueText(target->value())) + " but the entry's key " +
                                 std::string(key.schema().Name) + " is " + base::Quote(LeafValueText(key.value())));
      }
    }
  }

  void leaf(const Node& node) {
    const YangType* type = node.schema().Type;
    if (type == nullptr || type->Kind != TypeKind::kLeafref) return;
    const Node* parent = chain_[chain_.size() - 2];
    if (node.shape() == Node::Shape::kLeaf && parent->shape() == Node::Shape::kEntry &&
        tree_.model().Rank(node.schema()) < tree_.model().KeyLeaves(parent->schema()).size()) {
      return;  // keys are checked with their entry
    }
    auto [known, fresh] = targetOf_.try_emplace(&node.schema(), nullptr);
    if (fresh) known->second = LeafrefTarget(node.schema(), type->Path);
    const SchemaNode* target = known->second;
    if (target == nullptr) return;
    const SchemaNode* top = topOf(target);
    if (!options_.complete && (top == nullptr || tree_.root().Child(top->Name) == nullptr)) return;
    targets_.insert(target);
    refs_.push_back({chainText(chain_), target, LeafValueText(node.value())});
  }

  void counted(const SchemaNode& schema, size_t count) {
    if (!options_.complete || schema.ListAttr == nullptr) return;
    const ListAttributes& limits = *schema.ListAttr;
    if (count < limits.MinElements || count > limits.MaxElements) {
      add(chainText(chain_), std::to_string(count) + (count == 1 ? " entry" : " entries") + ", outside the " +
                                 std::to_string(limits.MinElements) + ".." +
                                 (limits.MaxElements == UINT64_MAX ? std::string("unbounded")
                                                                   : std::to_string(limits.MaxElements)) +
                                 " the model allows");
    }
  }

  // The mandatory leaves and lists with min-elements that node lacks. A
  // container without a presence statement exists only through its children,
  // so what it makes mandatory is required of the closest ancestor that is
  // not such a container (RFC 7950, 7.6.5 and 7.7.5): an absent container's
  // mandatory descendants are missing from node. These schemas have no
  // presence containers (their document carries no presence). A top-level
  // container is looked at only when the tree holds it, as a tree holds the
  // modules the device implements; and absent state containers are not, for
  // a whole configuration holds no state data.
  void mandatory(const SchemaNode& schema, const Node* node) {
    for (const SchemaNode* child : schema.Dir) {
      if (TreeAccess::FindChild(*node, *child) == nullptr && !absentState(*child)) {
        missing(*child, childText(chain_, child->Name), node == &tree_.root());
      }
    }
  }

  bool absentState(const SchemaNode& node) const {
    return node.Config == TriState::kFalse && (options_.configOnly || node.IsContainer());
  }

  // What the absent schema node child, at path, makes mandatory. Whether a
  // conditional node may exist depends on a `when` or a choice the schema
  // document does not carry, so it is never demanded.
  void missing(const SchemaNode& child, const std::string& path, bool topLevel) {
    if (child.Conditional) return;
    if (child.IsLeaf() && child.Mandatory == TriState::kTrue) {
      add(path, "the mandatory leaf is missing");
    } else if ((child.IsList() || child.IsLeafList()) && child.ListAttr->MinElements > 0) {
      add(path, "0 entries, fewer than the " + std::to_string(child.ListAttr->MinElements) + " the model requires");
    } else if (child.IsContainer() && !topLevel && tree_.model().SubtreeHolds(child, DataModel::kLimits)) {
      for (const SchemaNode* below : child.Dir) {
        if (!absentState(*below)) missing(*below, path + "/" + std::string(below->Name), false);
      }
    }
  }

  // Every leafref's value is held by some instance of its target leaf.
  void checkLeafrefs() {
    if (refs_.empty()) return;
    std::unordered_map<const SchemaNode*, std::unordered_set<std::string>> held;
    collect(tree_.root(), held);
    for (const Reference& ref : refs_) {
      const auto& values = held[ref.target];
      if (!values.contains(ref.value)) {
        add(ref.path, "no " + DataPath(*ref.target) + " holds " + base::Quote(ref.value) + ", which the leafref names");
      }
    }
  }

  void collect(const Node& node, std::unordered_map<const SchemaNode*, std::unordered_set<std::string>>& held) {
    for (const Node& child : node.children()) {
      if (child.shape() == Node::Shape::kLeaf) {
        if (targets_.contains(&child.schema())) held[&child.schema()].insert(LeafValueText(child.value()));
      } else {
        collect(child, held);
      }
    }
  }

  struct Reference {
    std::string path;
    const SchemaNode* target;
    std::string value;
  };

  const DataTree& tree_;
  const DataValidateOptions& options_;
  uint8_t wanted_;  // the DataModel::Holds worth walking into
  std::vector<const Node*> chain_;
  std::unordered_set<const SchemaNode*> targets_;
  std::unordered_map<const SchemaNode*, const SchemaNode*> targetOf_;  // each leafref's first target
  std::vector<Reference> refs_;
};

}  // namespace

Violations ValidateTree(const DataTree& tree, const DataValidateOptions& options) {
  Validator validator(tree, options);
  validator.run();
  return std::move(validator.violations);
}

}  // namespace yang
