#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"

namespace gnmitarget {

// A leaf value as RFC 7951 writes it: 64-bit integers and decimals stay the
// strings the document holds; std::monostate is the "empty" type ([null]).
using Scalar = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string>;

// One node of a device's data tree. A list holds its entries as containers
// named like the list; a leaf-list holds its values as leaves.
struct Node {
  enum class Kind : uint8_t { kContainer, kList, kLeafList, kLeaf };

  Kind kind = Kind::kContainer;
  std::string name;         // without module prefix
  std::string_view module;  // the member's module, inherited as RFC 7951 does; "" at the root
  Scalar value;             // leaves only
  std::vector<std::unique_ptr<Node>> children;
  Node* parent = nullptr;
  uint64_t changed = 0;  // tree version of the latest change at or below this node

  const Node* child(std::string_view childName) const;
  Node* child(std::string_view childName);
};

// The text a key or value takes in a path: strings as they are, numbers in
// decimal (doubles in shortest form), booleans as true/false.
std::string ScalarText(const Scalar& value);

// A node removed from the tree: its concrete path and the tree version that removed it.
struct Deletion {
  uint64_t version;
  gnmi::Path path;
};

// A JSON value parsed into nodes, for writing into a tree: an object becomes
// a container, an array of objects a list, an array of scalars a leaf-list,
// anything else a leaf. Module names live as long as the value.
struct ParsedValue {
  std::set<std::string, std::less<>> modules;
  Node node;
};

// InvalidArgument with the cause when json is not JSON. The node is named name.
base::Result<std::unique_ptr<ParsedValue>> ParseValue(std::string_view json, std::string_view name);

// Tree owns a data tree loaded from an RFC 7951 document. It is not
// synchronised: the Target guards it.
class Tree {
 public:
  // Parses an RFC 7951 JSON document whose top-level members are module-qualified.
  // InvalidArgument with the cause when the text is not such a document.
  // Every list entry must have its key leaves, and no two entries of a list
  // the same keys; the error names the entry's path.
  static base::Result<std::unique_ptr<Tree>> Parse(std::string_view json);
  // A tree holding nothing, for building node by node.
  static std::unique_ptr<Tree> Empty();

  const Node& root() const { return root_; }
  Node& root() { return root_; }
  uint64_t version() const { return version_; }

  // The modules of the top-level members, in document order.
  std::vector<std::string_view> topModules() const;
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

 private:
  friend class Edit;
  Tree() = default;
  void markChanged(Node& node);

  Node root_;
  uint64_t version_ = 1;
  std::set<std::string, std::less<>> modules_;
  std::vector<Deletion> deletions_;
};

// Keys of a list entry: its direct leaf members, in document order. OpenConfig
// lists hold only their keys directly (the rest lives in config and state), so
// this finds them without a schema.
std::vector<const Node*> EntryKeys(const Node& entry);

}  // namespace gnmitarget
