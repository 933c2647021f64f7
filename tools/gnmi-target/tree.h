#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"
#include "tools/gnmi-target/nodeChildren.h"
#include "tools/gnmi-target/text.h"

namespace gnmitarget {

// A leaf value as RFC 7951 writes it: 64-bit integers and decimals stay the
// strings the document holds; std::monostate is the "empty" type ([null]).
using Scalar = std::variant<std::monostate, bool, int64_t, uint64_t, double, Text>;

// A member name with its module, as a pool (a Names set) that outlives every
// node naming it holds them: a tree of millions of nodes has a few dozen, and
// one pointer is an eighth of the two strings.
struct Label {
  std::string name, module;
};
class Name {
 public:
  Name() = default;
  explicit Name(const Label& pooled) : label_(&pooled) {}
  std::string_view view() const { return label_ == nullptr ? std::string_view() : std::string_view(label_->name); }
  // The member's module, inherited as RFC 7951 does; "" at the root.
  std::string_view module() const { return label_ == nullptr ? std::string_view() : std::string_view(label_->module); }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  bool empty() const { return view().empty(); }
  friend bool operator==(Name a, Name b) { return a.view() == b.view(); }
  friend bool operator==(Name a, std::string_view b) { return a.view() == b; }

 private:
  const Label* label_ = nullptr;
};

// The pool names live in, by module and name; std::set never moves them.
struct LabelOrder {
  using is_transparent = void;
  using Key = std::pair<std::string_view, std::string_view>;
  static Key key(const Label& label) { return {label.module, label.name}; }
  static Key key(const Key& key) { return key; }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return key(a) < key(b);
  }
};
using Names = std::set<Label, LabelOrder>;
inline Name Intern(Names& names, std::string_view module, std::string_view name) {
  auto found = names.find(LabelOrder::Key{module, name});
  if (found == names.end()) found = names.insert(Label{std::string(name), std::string(module)}).first;
  return Name(*found);
}

// One node of a device's data tree. A list holds its entries as containers
// named like the list; a leaf-list holds its values as leaves. Five words: a
// device's memory is mostly its nodes, so the kind and the change mark live
// in the bytes the value's variant leaves unused after its index.
struct Node {
  enum class Kind : uint8_t { kContainer, kList, kLeafList, kLeaf };

  [[no_unique_address]] Scalar value;  // leaves only
  Kind kind : 8 = Kind::kContainer;
  uint64_t changed : 48 = 0;  // tree version of the latest change at or below this node
  Name name;                  // without module prefix, with the member's module
  NodeChildren children;
  Node* parent = nullptr;

  std::string_view module() const { return name.module(); }
  const Node* child(std::string_view childName) const;
  Node* child(std::string_view childName);
};
static_assert(sizeof(void*) != 8 || sizeof(Node) == 40, "nodes stay compact");

// The text a key or value takes in a path: strings as they are, numbers in
// decimal (doubles in shortest form), booleans as true/false.
std::string ScalarText(const Scalar& value);

// A node removed from the tree: its concrete path and the tree version that removed it.
struct Deletion {
  uint64_t version;
  gnmi::Path path;
};

// How deep a tree nests, in nodes below the root (a list and its entry are
// two), and how deep a value written into it may nest. OpenConfig's deepest
// paths are a few dozen nodes; the bounds keep every walk over a tree shallow.
inline constexpr size_t kMaxTreeDepth = 256;
inline constexpr size_t kMaxValueDepth = kMaxTreeDepth / 2;

// What one write to a tree changed, for streaming subscribers, between tree
// versions from (exclusive) and to: the paths it removed, then copies of the
// leaves and leaf-lists it set, with their concrete paths.
struct ChangeSet {
  struct Leaf {
    gnmi::Path path;
    Node node;
  };
  uint64_t from = 0, to = 0;
  bool complete = true;  // false: too many to list; read them from the tree
  std::vector<gnmi::Path> removed;
  std::vector<Leaf> leaves;
};

// A top-level member the tree holds, which stays writable while it is absent.
struct TopLevel {
  Name name;
  Node::Kind kind;
  std::string_view module() const { return name.module(); }
};

// A JSON value parsed into nodes, for writing into a tree: an object becomes
// a container, an array of objects a list, an array of scalars a leaf-list,
// anything else a leaf. Module names live as long as the value.
struct ParsedValue {
  Names names;
  Node node;
};

// InvalidArgument with the cause when json is not JSON or nests deeper than
// kMaxValueDepth. The node is named name.
base::Result<std::unique_ptr<ParsedValue>> ParseValue(std::string_view json, std::string_view name);

// Tree owns a data tree loaded from an RFC 7951 document. It is not
// synchronised: the Target guards it.
class Tree {
 public:
  // Parses an RFC 7951 JSON document whose top-level members are module-qualified.
  // InvalidArgument with the cause when the text is not such a document.
  // Every list entry must have its key leaves, and no two entries of a list
  // the same keys; the error names the entry's path. At most kMaxTreeDepth deep.
  static base::Result<std::unique_ptr<Tree>> Parse(std::string_view json);
  // A tree holding nothing, for building node by node.
  static std::unique_ptr<Tree> Empty();

  const Node& root() const { return root_; }
  Node& root() { return root_; }
  uint64_t version() const { return version_; }

  // The modules of the top-level members, in document order.
  std::vector<std::string_view> topModules() const;
  // The top-level member of module named name the tree was made with, or nullptr.
  const TopLevel* FindTopLevel(std::string_view module, std::string_view name) const;
  // The pool of the tree's names.
  Names& names() { return names_; }
  // The latest removals, oldest first; at most kDeletionLog of them.
  const std::vector<Deletion>& deletions() const { return deletions_; }
  static constexpr size_t kDeletionLog = 100000;

  // Stores value into leaf and marks the change on it and its ancestors; a
  // value equal to the old one is no change.
  void SetLeaf(Node& leaf, Scalar value);
  // Adds a node below parent, in parent's module; the caller fills it.
  Node& AddChild(Node& parent, std::string_view name, Node::Kind kind);
  // Adds a top-level member of module.
  Node& AddTopLevel(std::string_view module, std::string_view name, Node::Kind kind);

  // The entries of list by their EntryKeyText, built at first use and kept
  // up to date by every change made through an Edit, so finding an entry does
  // not scan the list. Only under the write lock.
  const std::unordered_map<std::string, Node*>& EntryIndex(const Node& list);

  // What changed since version since (the version before the latest write):
  // with listed, a ChangeSet (incomplete when it would list more than
  // kMaxListedLeaves); without, nullptr. Forgets the changes either way.
  std::shared_ptr<const ChangeSet> TakeChanges(uint64_t since, bool listed);
  static constexpr size_t kMaxListedLeaves = 10000;

 private:
  friend class Edit;
  Tree() = default;
  void markChanged(Node& node);
  // Notes a changed leaf or leaf-list (of node, a leaf-list's item) for TakeChanges.
  void noteChange(Node& node);
  // Forgets the noted changes of nodes an edit took out, before it frees them.
  void forgetDetached();
  // Keeps indexes true to a list's children: list lost child, or gained it.
  void unindex(const Node& list, const Node& child);
  void reindex(const Node& list, Node& child);
  void dropIndex(const Node& list) { index_.erase(&list); }
  // Drops the indexes of lists at or below the given children of parent, which leave the tree.
  void dropIndexesBelow(const Node& parent, const std::vector<const Node*>& leaving);

  Node root_;
  uint64_t version_ = 1;
  Names names_;
  std::vector<Deletion> deletions_;
  std::vector<TopLevel> topLevel_;
  std::unordered_map<const Node*, std::unordered_map<std::string, Node*>> index_;
  std::vector<Node*> touched_;  // changed leaves and leaf-lists, repeats allowed
  bool overflowed_ = false;     // more changes than kMaxListedLeaves since the last TakeChanges
};

// Keys of a list entry: its direct leaf members, in document order. OpenConfig
// lists hold only their keys directly (the rest lives in config and state), so
// this finds them without a schema.
std::vector<const Node*> EntryKeys(const Node& entry);

// The key of a list whose model this simulator knows (an interface's name, a
// subinterface's index), or "".
std::string_view KnownListKey(const Node& list);

// The key leaf of a list entry named key (one of EntryKeys), or nullptr.
const Node* EntryKey(const Node& entry, std::string_view key);

// The text of a list entry's keys, "[k=v]..." in name order: what a list
// indexes its entries by. KeyText gives it for keys named in a path.
std::string EntryKeyText(const Node& entry);
std::string KeyText(std::vector<std::pair<std::string_view, std::string_view>> keys);

// A copy of a leaf, or of a leaf-list with its items, outside any tree.
Node CopyLeaf(const Node& leaf);

// Whether ScalarText(value) == text, without building the text of a string.
bool ScalarIs(const Scalar& value, std::string_view text);

}  // namespace gnmitarget
