/*
 * Turns RFC 7951 JSON into a tree of nodes and keeps that tree's change marks, change list and
 * list indexes true while it is edited. Text goes through simdjson to TreeBuilder, which creates
 * the nodes and interns their names; Tree::Parse then checks the keys of all list entries. Later
 * changes pass through markChanged, which raises the version and notes changed leaves until
 * TakeChanges collects them. The entry indexes are built on demand from EntryKeyText and have to
 * be corrected or dropped whenever a list's entries come or go.
 */
#include "tools/gnmi-target/tree.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "tools/gnmi-target/paths.h"

namespace gnmitarget {

namespace {

// Splits "module:name" into its parts; module is "" when unqualified.
std::pair<std::string_view, std::string_view> splitQualified(std::string_view member) {
  // "openconfig-interfaces:interfaces" gives {"openconfig-interfaces", "interfaces"}. "a:" gives
  // an empty name, which TreeBuilder refuses.
  size_t colon = member.find(':');
  if (colon == std::string_view::npos) return {{}, member};
  return {member.substr(0, colon), member.substr(colon + 1)};
}

bool isScalar(const simdjson::dom::element& element) {
  auto type = element.type();
  return type != simdjson::dom::element_type::ARRAY && type != simdjson::dom::element_type::OBJECT;
}

// The keys of the lists this simulator knows the model of; other lists' keys
// are whatever leaves their entries hold directly.
struct KnownList {
  std::string_view module, list, key;
};
constexpr KnownList kKnownLists[] = {
    {"openconfig-interfaces", "interface", "name"},
    {"openconfig-interfaces", "subinterface", "index"},
};

std::string entryText(const std::string& listPath, const Node& entry) { return listPath + EntryKeyText(entry); }

// Refuses list entries without their key leaves and entries whose keys repeat
// an earlier entry's: either would make paths to them ambiguous. path is the
// node's path text; it is extended while walking and restored afterwards.
base::Error checkLists(const Node& node, std::string& path) {
  for (const auto& child : node.children) {
    size_t length = path.size();
    path.append("/").append(child->name.view());
    if (child->kind == Node::Kind::kList) {
      // Empty for a list of unknown model; any direct leaf of an entry then counts as its key.
      std::string_view key = KnownListKey(*child);
      std::set<std::string> seen;
      for (size_t i = 0; i < child->children.size(); ++i) {
        const Node& entry = *child->children[i];
        std::vector<const Node*> keys = EntryKeys(entry);
        bool hasKey = key.empty() ? !keys.empty() : entry.child(key) != nullptr && entry.child(key)->kind == Node::Kind::kLeaf;
        if (!hasKey)
          return base::InvalidArgumentError("list entry " + std::to_string(i + 1) + " of " + path + " has no key leaf" +
                                            (key.empty() ? "" : " \"" + std::string(key) + "\""));
        // Built from key texts in name order, so neither the order of members nor the JSON type
        // tells entries apart: index 1 and index "1" are duplicates.
        std::string text = entryText(path, entry);
        if (!seen.insert(text).second)
          return base::InvalidArgumentError("list entry " + text + " appears more than once");
        // A separate string for the entry's subtree, so path still names the list when the next
        // entry is checked.
        std::string entryPath = text;
        if (base::Error err = checkLists(entry, entryPath); err) return err;
      }
    } else if (child->kind == Node::Kind::kContainer) {
      if (base::Error err = checkLists(*child, path); err) return err;
    }
    path.resize(length);
  }
  return {};
}

}  // namespace

std::string_view KnownListKey(const Node& list) {
  for (const KnownList& known : kKnownLists)
    if (known.module == list.module() && known.list == list.name) return known.key;
  return {};
}

const Node* Node::child(std::string_view childName) const {
  for (const auto& node : children)
    if (node->name == childName) return node.get();
  return nullptr;
}

Node* Node::child(std::string_view childName) {
  // Casting const away is sound because this overload is called on a node that is not const.
  return const_cast<Node*>(static_cast<const Node*>(this)->child(childName));
}

std::string ScalarText(const Scalar& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(uint64_t u) const { return std::to_string(u); }
    std::string operator()(double d) const {
      // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
      // room here.
      char buffer[32];
      auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
      return std::string(buffer, end);
    }
    std::string operator()(const Text& s) const { return s.str(); }
  };
  return std::visit(Visitor{}, value);
}

// Unlike Node::child, this passes over containers and lists that have the wanted name.
const Node* EntryKey(const Node& entry, std::string_view key) {
  for (const auto& node : entry.children)
    if (node->kind == Node::Kind::kLeaf && node->name == key) return node.get();
  return nullptr;
}

bool ScalarIs(const Scalar& value, std::string_view text) {
  const Text* string = std::get_if<Text>(&value);
  // A string is compared in place; other types are written out first, so the number 7 matches "7".
  return string != nullptr ? string->view() == text : ScalarText(value) == text;
}

std::string KeyText(std::vector<std::pair<std::string_view, std::string_view>> keys) {
  // Sorting makes the text independent of the order in which keys are given: name=b, id=1 and
  // id=1, name=b both give "[id=1][name=b]".
  std::sort(keys.begin(), keys.end());
  std::string text;
  for (const auto& [name, value] : keys) text.append("[").append(name).append("=").append(value).append("]");
  return text;
}

std::string EntryKeyText(const Node& entry) {
  std::vector<std::string> values;
  std::vector<std::pair<std::string_view, std::string_view>> keys;
  std::vector<const Node*> leaves = EntryKeys(entry);
  // The reserve is needed for correctness: keys holds views into these strings, and if the vector
  // grew, it would move short strings and leave their views dangling.
  values.reserve(leaves.size());
  for (const Node* key : leaves) keys.emplace_back(key->name.view(), values.emplace_back(ScalarText(key->value)));
  return KeyText(std::move(keys));
}

// The copy has no parent, but its name still points into the pool of the original, which must
// outlive it. The recursion copies a leaf-list's items.
Node CopyLeaf(const Node& leaf) {
  Node copy;
  copy.kind = leaf.kind;
  copy.name = leaf.name;
  copy.value = leaf.value;
  copy.changed = leaf.changed;
  for (const auto& item : leaf.children) copy.children.push_back(std::make_unique<Node>(CopyLeaf(*item)));
  return copy;
}

std::vector<const Node*> EntryKeys(const Node& entry) {
  std::vector<const Node*> keys;
  for (const auto& node : entry.children)
    if (node->kind == Node::Kind::kLeaf) keys.push_back(node.get());
  return keys;
}

// Builds nodes from simdjson's document; recursion is bounded by the parser's
// own depth limit.
class TreeBuilder {
 public:
  // qualifiedTop: members of the root must name their module, as in a whole
  // document. maxDepth: how many nodes deep the value may nest.
  TreeBuilder(Names& names, bool qualifiedTop, size_t maxDepth)
      : names_(names), qualifiedTop_(qualifiedTop), maxDepth_(maxDepth) {}

  // parent lies depth nodes below the value's top.
  base::Error members(const simdjson::dom::object& object, Node& parent, size_t depth) {
    // Checked before the loop, so even an empty object is refused at this depth. With maxDepth_
    // 256, an object at depth 255 may hold leaves at 256, but not another object.
    if (depth >= maxDepth_) return tooDeep();
    for (auto [key, value] : object) {
      auto [module, name] = splitQualified(key);
      if (name.empty()) return base::InvalidArgumentError("empty member name " + std::string(key));
      if (qualifiedTop_ && module.empty() && parent.parent == nullptr)
        return base::InvalidArgumentError("top-level member \"" + std::string(key) + "\" is not module-qualified");
      auto node = std::make_unique<Node>();
      // An unqualified member takes its parent's module, so "interface" inside
      // "openconfig-interfaces:interfaces" also belongs to openconfig-interfaces. The name must be
      // set before fill, because nested members inherit from it.
      node->name = Intern(names_, module.empty() ? parent.module() : module, name);
      // Also needed before fill: a node without a parent passes for the root, and its unqualified
      // members would be refused as top-level ones.
      node->parent = &parent;
      // 1 is the version a new Tree starts with, so loaded nodes do not count as changed since
      // then.
      node->changed = 1;
      if (base::Error err = fill(value, *node, depth + 1); err) return err;
      parent.children.push_back(std::move(node));
    }
    return {};
  }

  // The caller must have set the node's name and parent. The value_unsafe calls are sound because
  // the switch has already established the type.
  base::Error fill(const simdjson::dom::element& value, Node& node, size_t depth) {
    using Type = simdjson::dom::element_type;
    switch (value.type()) {
      case Type::OBJECT:
        node.kind = Node::Kind::kContainer;
        return members(value.get_object().value_unsafe(), node, depth);
      case Type::ARRAY:
        return array(value.get_array().value_unsafe(), node, depth);
      default:
        node.kind = Node::Kind::kLeaf;
        node.value = scalar(value);
        return {};
    }
  }

 private:
  // An array is a list (of objects), a leaf-list (of scalars) or the empty
  // type's [null].
  base::Error array(const simdjson::dom::array& items, Node& node, size_t depth) {
    if (items.size() == 1 && items.at(0).value_unsafe().is_null()) {
      node.kind = Node::Kind::kLeaf;
      node.value = std::monostate{};
      return {};
    }
    // The first item decides what the array is, and the loop holds the others to it. An empty
    // array shows no item type and becomes a list without entries.
    bool objects = items.size() > 0 && items.at(0).value_unsafe().is_object();
    node.kind = objects || items.size() == 0 ? Node::Kind::kList : Node::Kind::kLeafList;
    for (simdjson::dom::element item : items) {
      // [1, {"a": 2}] fails at its second item and [[1]] at its first, since an array directly
      // inside an array is neither an entry nor a value.
      if (objects != item.is_object() || (!objects && !isScalar(item)))
        return base::InvalidArgumentError("array \"" + node.name.str() + "\" mixes list entries and values");
      auto entry = std::make_unique<Node>();
      entry->name = node.name;
      entry->parent = &node;
      entry->changed = 1;
      if (objects) {
        // An entry counts as one level below its list, so each list on the way down uses two
        // levels of maxDepth_.
        if (base::Error err = members(item.get_object().value_unsafe(), *entry, depth + 1); err) return err;
      } else {
        entry->kind = Node::Kind::kLeaf;
        entry->value = scalar(item);
      }
      node.children.push_back(std::move(entry));
    }
    return {};
  }

  // simdjson reports an integer as UINT64 only when it does not fit int64: 7 is stored as int64_t,
  // 9223372036854775808 as uint64_t. Strings are copied, as the parser's memory goes away after
  // parsing.
  static Scalar scalar(const simdjson::dom::element& value) {
    using Type = simdjson::dom::element_type;
    switch (value.type()) {
      case Type::INT64: return value.get_int64().value_unsafe();
      case Type::UINT64: return value.get_uint64().value_unsafe();
      case Type::DOUBLE: return value.get_double().value_unsafe();
      case Type::BOOL: return value.get_bool().value_unsafe();
      case Type::STRING: return std::string(value.get_string().value_unsafe());
      default: return std::monostate{};
    }
  }

  base::Error tooDeep() const {
    return base::InvalidArgumentError("the value nests deeper than " + std::to_string(maxDepth_) + " levels");
  }

  Names& names_;
  bool qualifiedTop_;
  size_t maxDepth_;
};

base::Result<std::unique_ptr<ParsedValue>> ParseValue(std::string_view json, std::string_view name) {
  simdjson::dom::parser parser;
  // simdjson reads a little past the end of its input, so the text is copied into a buffer with
  // padding.
  simdjson::padded_string padded(json);
  simdjson::dom::element document;
  if (auto error = parser.parse(padded).get(document); error)
    return base::InvalidArgumentError(std::string("malformed JSON: ") + simdjson::error_message(error));
  // Allocated before it is filled and then left in place, because the top node's children point
  // back to it as their parent.
  auto value = std::make_unique<ParsedValue>();
  // The top node has no module, so members below it that name none have an empty module too.
  value->node.name = Intern(value->names, {}, name);
  TreeBuilder builder(value->names, false, kMaxValueDepth);
  if (base::Error err = builder.fill(document, value->node, 0); err) return err;
  return value;
}

base::Result<std::unique_ptr<Tree>> Tree::Parse(std::string_view json) {
  simdjson::dom::parser parser;
  simdjson::padded_string padded(json);
  simdjson::dom::element document;
  if (auto error = parser.parse(padded).get(document); error)
    return base::InvalidArgumentError(std::string("malformed JSON: ") + simdjson::error_message(error));
  if (!document.is_object()) return base::InvalidArgumentError("the document is not a JSON object");
  std::unique_ptr<Tree> tree(new Tree());
  tree->root_.changed = 1;
  TreeBuilder builder(tree->names_, true, kMaxTreeDepth);
  if (base::Error err = builder.members(document.get_object().value_unsafe(), tree->root_, 0); err) return err;
  std::string path;
  // Runs on the finished tree, because an entry's key leaves may come after its other members in
  // the document.
  if (base::Error err = checkLists(tree->root_, path); err) return err;
  for (const auto& node : tree->root_.children) tree->topLevel_.push_back({node->name, node->kind});
  return tree;
}

std::vector<std::string_view> Tree::topModules() const {
  std::vector<std::string_view> modules;
  for (const TopLevel& top : topLevel_)
    if (std::find(modules.begin(), modules.end(), top.module()) == modules.end()) modules.push_back(top.module());
  return modules;
}

const TopLevel* Tree::FindTopLevel(std::string_view module, std::string_view name) const {
  for (const TopLevel& top : topLevel_)
    if (top.name == name && (module.empty() || top.module() == module)) return &top;
  return nullptr;
}

void Tree::SetLeaf(Node& leaf, Scalar value) {
  // Variants of different types are unequal, so replacing the string "7" by the integer 7 counts
  // as a change although both print alike.
  if (leaf.value == value) return;
  leaf.value = std::move(value);
  markChanged(leaf);
}

std::unique_ptr<Tree> Tree::Empty() {
  std::unique_ptr<Tree> tree(new Tree());
  tree->root_.changed = 1;
  return tree;
}

Node& Tree::AddTopLevel(std::string_view module, std::string_view name, Node::Kind kind) {
  Node& added = AddChild(root_, name, kind);
  // AddChild named the node in the root's empty module; this gives it the real one, which nodes
  // added below it then inherit.
  added.name = Intern(names_, module, name);
  topLevel_.push_back({added.name, kind});
  return added;
}

Node& Tree::AddChild(Node& parent, std::string_view name, Node::Kind kind) {
  auto node = std::make_unique<Node>();
  node->kind = kind;
  node->name = Intern(names_, parent.module(), name);
  node->parent = &parent;
  // The node stays where it is on the heap when its pointer moves into children, so this reference
  // remains valid.
  Node& added = *node;
  parent.children.push_back(std::move(node));
  // The entry's keys come later, so its list's index is rebuilt when next needed.
  if (parent.kind == Node::Kind::kList) dropIndex(parent);
  // A new leaf is noted before the caller gives it a value. That works because TakeChanges copies
  // the leaf later, when it is called.
  markChanged(added);
  return added;
}

void Tree::markChanged(Node& node) {
  ++version_;
  // At version 7, a change to a leaf marks it and all its ancestors with 8. A reader that knows
  // version 7 can therefore skip any subtree whose top is marked 7 or less.
  for (Node* at = &node; at != nullptr; at = at->parent) at->changed = version_;
  noteChange(node);
}

void Tree::noteChange(Node& node) {
  Node* leaf = &node;
  // A changed item is noted as its whole leaf-list. Containers and lists are not noted at all; the
  // leaves set in them are noted one by one.
  if (node.kind == Node::Kind::kLeaf && node.parent != nullptr && node.parent->kind == Node::Kind::kLeafList)
    leaf = node.parent;
  if (leaf->kind != Node::Kind::kLeaf && leaf->kind != Node::Kind::kLeafList) return;
  // Repeats count as well, so setting one leaf many times can also fill the list. From then on
  // changes are only flagged, and the next ChangeSet is incomplete.
  if (touched_.size() >= kMaxListedLeaves) {
    overflowed_ = true;
    return;
  }
  touched_.push_back(leaf);
}

// A node taken out of the tree has no parent, so a walk up from a node still
// in it ends at the root.
void Tree::forgetDetached() {
  auto attached = [&](const Node* node) {
    while (node->parent != nullptr) node = node->parent;
    // The top of a detached subtree has no parent either, so the walk up ends there and not at
    // root_.
    return node == &root_;
  };
  touched_.erase(std::remove_if(touched_.begin(), touched_.end(), [&](Node* leaf) { return !attached(leaf); }),
                 touched_.end());
}

std::shared_ptr<const ChangeSet> Tree::TakeChanges(uint64_t since, bool listed) {
  std::shared_ptr<ChangeSet> changes;
  if (listed) {
    changes = std::make_shared<ChangeSet>();
    changes->from = since;
    changes->to = version_;
    changes->complete = !overflowed_;
    // Deletions are stored oldest first, so the walk goes back from the end and stops at the first
    // one already known. With versions 5, 8, 9 and since 7, it stops at 8 and copies two paths.
    auto deleted = deletions_.end();
    while (deleted != deletions_.begin() && std::prev(deleted)->version > since) --deleted;
    for (; deleted != deletions_.end(); ++deleted) changes->removed.push_back(deleted->path);
    if (changes->complete) {
      // In the order they changed, each once.
      std::unordered_set<const Node*> listed;
      // The set here hides the parameter of the same name. Its insert succeeds once for each leaf,
      // which drops the repeats in touched_.
      for (Node* leaf : touched_)
        if (leaf->changed > since && listed.insert(leaf).second)
          changes->leaves.push_back({ConcretePath(*leaf), CopyLeaf(*leaf)});
    }
  }
  // Done even when nothing was listed, so the next write starts with an empty list and no pointers
  // to old nodes are kept.
  touched_.clear();
  overflowed_ = false;
  return changes;
}

const std::unordered_map<std::string, Node*>& Tree::EntryIndex(const Node& list) {
  // Indexes are found by the list's address, so one must be dropped before its list node is freed:
  // a new node at that address would otherwise inherit it.
  auto [found, added] = index_.try_emplace(&list);
  if (added) {
    found->second.reserve(list.children.size());
    for (const auto& entry : list.children) found->second.emplace(EntryKeyText(*entry), entry.get());
  }
  return found->second;
}

void Tree::unindex(const Node& list, const Node& child) {
  auto index = index_.find(&list);
  if (index == index_.end()) return;
  // The child must still have the key leaves it was indexed under, or its text no longer finds the
  // entry. The pointer check spares another entry with the same text.
  auto found = index->second.find(EntryKeyText(child));
  if (found != index->second.end() && found->second == &child) index->second.erase(found);
}

void Tree::reindex(const Node& list, Node& child) {
  auto index = index_.find(&list);
  // Without an index there is nothing to do, as EntryIndex will read the children when it builds
  // one. emplace leaves an entry already stored under the same text in place.
  if (index != index_.end()) index->second.emplace(EntryKeyText(child), &child);
}

void Tree::dropIndexesBelow(const Node& parent, const std::vector<const Node*>& leaving) {
  for (auto index = index_.begin(); index != index_.end();) {
    // Climbs from each indexed list to the child of parent above it, or to nullptr when the list
    // is not below parent. This must run while the leaving nodes are still linked to parent.
    const Node* at = index->first;
    while (at != nullptr && at->parent != &parent) at = at->parent;
    bool gone = at != nullptr && std::find(leaving.begin(), leaving.end(), at) != leaving.end();
    // erase returns the next position, as the erased iterator can no longer be advanced.
    index = gone ? index_.erase(index) : std::next(index);
  }
}

}  // namespace gnmitarget
