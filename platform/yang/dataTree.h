#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"
#include "platform/yang/dataModel.h"
#include "platform/yang/schemaNode.h"

namespace yang {

// A schema-driven YANG data tree: instance data of any loaded schema, each node
// pointing at its SchemaNode (the schema is never copied). The tree is built
// and changed by decoding (dataDecode.h), checked by dataValidate.h, written by
// dataEncode.h.
//
// Shapes. The root is a container for the schema root. A container or list
// entry holds its children in schema order (Dir order), a list entry's key
// leaves first in the order of the list's "Key". A list appears as one list
// node (its entries below it), a leaf-list as one leaf-list node (its items
// below it); both are present only while they hold at least one entry or item.
// Entries of `ordered-by user` lists and leaf-list items keep the order the
// data gave them; entries of other lists are kept in key order (keys compared
// in "Key" order; numbers by value, texts with runs of digits compared as
// numbers, so eth2 comes before eth10; booleans false first; enumerations by
// number). Entries are found by key through a hash index, never by a scan.
//
// Values. A leaf (or leaf-list item) holds a LeafValue of the built-in type it
// resolved to: a union's first member that accepted it, a leafref's target
// type. Values in a tree always satisfy their type (range, length, patterns,
// enumeration, identity base): decoding checks them before storing.
//
// Stamps. Version() counts mutating calls that changed something; each such
// call stamps every node it added or changed, and every ancestor of a node it
// added, changed or removed, with the new version. So a node's stamp is the
// version of the latest change at or below it, and a walk that skips nodes
// whose stamp is not newer than a version it saw finds exactly what changed
// since. With RecordRemovals(true) each removed node (the top of a removed
// subtree) is also kept, with its path and version, until TakeRemovals().
//
// Limits. Trees follow the schema, so they are never deeper than it
// (kMaxSchemaDepth); decoders refuse JSON nested deeper than kMaxJsonDepth.
// Walks recurse only along the schema's depth.
//
// Memory. Nodes are 32 bytes, from the tree's own pool; texts of up to 8 bytes
// are held in the node, longer ones in the pool. A list holding more than a
// few entries adds its index (about 16 bytes per entry).
//
// Threads. Const members may run on any number of threads at once as long as
// no thread changes the tree. Every mutation invalidates Node pointers and
// references obtained before it (a removal may move a neighbour into the
// removed node's place).
//
// Paths. Mutations and look-ups take a gNMI prefix and path: their elems are
// joined (the prefix's first); element names may carry a "module:" prefix
// naming the node's module; origin must be "" or "openconfig" in both; a list
// element names all key leaves of the list (wildcards only where stated); the
// key texts are read as values of the key leaves' types (identities with or
// without "module:"). target is ignored.

// How deep JSON input may nest (objects and arrays).
inline constexpr int kMaxJsonDepth = 256;

// A typed leaf value. kind is the built-in type the value has; the member
// that the kind names is set, the others are zero.
struct LeafValue {
  TypeKind kind = TypeKind::kNone;
  uint8_t fractionDigits = 0;  // kDecimal64: the type's digits; integer = value * 10^digits
  int64_t integer = 0;  // kInt8..kInt64, kDecimal64
  uint64_t unsignedInteger = 0;  // kUint8..kUint64
  bool boolean = false;  // kBool; kEmpty has no value
  // kString, kInstanceIdentifier: the text; kBinary: the base64 text as
  // RFC 7951 writes it; kBits: the bit names separated by single blanks.
  std::string_view text;
  const EnumValue* enumValue = nullptr;  // kEnumeration, kIdentityref

  friend bool operator==(const LeafValue& a, const LeafValue& b);
};

// The value's text as path keys and error texts show it: integers and
// decimal64 in decimal ("1.50" keeps the type's digits), booleans true/false,
// enumerations by name, identities "module:name", texts as they are, empty "".
std::string LeafValueText(const LeafValue& value);

class DataTree;

// A node of a DataTree. Read-only to users; the tree changes it.
class Node {
 public:
  enum class Shape : uint8_t {
    kContainer,  // also the root
    kList,  // a list: its entries are its children
    kEntry,  // a list entry
    kLeafList,  // a leaf-list: its items are its children
    kLeaf,  // a leaf, or an item of a leaf-list
  };

  const SchemaNode& schema() const { return *schema_; }
  Shape shape() const { return static_cast<Shape>(shape_); }
  // The version of the latest change at or below this node.
  uint64_t stamp() const { return stamp_; }
  // The value of a leaf or leaf-list item; kNone for other shapes.
  LeafValue value() const;

  // The children in order (see the shapes above); nothing for leaves.
  class Iterator {
   public:
    const Node& operator*() const { return *at_; }
    const Node* operator->() const { return at_; }
    Iterator& operator++() {
      at_ = at_ == last_ ? nullptr : at_->next_;
      return *this;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    friend class Node;
    Iterator(const Node* at, const Node* last) : at_(at), last_(last) {}
    const Node* at_;
    const Node* last_;
  };
  struct Children {
    Iterator b, e;
    Iterator begin() const { return b; }
    Iterator end() const { return e; }
    bool empty() const { return b == e; }
  };
  Children children() const;
  // The child for the schema child named name (a container, leaf, list or
  // leaf-list node), or nullptr. Not for entries of lists: use DataTree::Entry.
  const Node* Child(std::string_view name) const;
  // The number of entries of a list, items of a leaf-list, children otherwise.
  size_t size() const;

 private:
  friend class DataTree;
  friend struct TreeAccess;
  Node() = default;

  const SchemaNode* schema_ = nullptr;
  // Children form a ring: the parent points at the last child, whose next_ is
  // the first; so appending and finding the first child are both O(1).
  Node* next_ = nullptr;
  uint64_t stamp_ : 48 = 0;
  uint64_t shape_ : 3 = 0;
  uint64_t kind_ : 5 = 0;  // TypeKind of a leaf's value
  uint64_t small_ : 8 = 0;  // inline text length, or decimal64 digits
  union Payload {
    Node* last;  // containers, entries, lists, leaf-lists: the last child
    struct ListIndex* list;  // lists: their entries and index
    int64_t integer;
    uint64_t unsignedInteger;
    bool boolean;
    const EnumValue* enumValue;
    const char* text;  // a text longer than 8 bytes: 4-byte length, then the bytes
    char inlineText[8];
  } payload_{.last = nullptr};
};
static_assert(sizeof(void*) != 8 || sizeof(Node) == 32, "nodes stay compact");

// A node removed from the tree, for ON_CHANGE delete notifications.
struct Removal {
  gnmi::Path path;  // elems with keys, no origin
  uint64_t version = 0;
};

class DataTree {
 public:
  // An empty tree (the root container only) for model, which must outlive it.
  explicit DataTree(const DataModel& model);
  ~DataTree();
  DataTree(const DataTree&) = delete;
  DataTree& operator=(const DataTree&) = delete;

  const DataModel& model() const { return model_; }
  const Node& root() const { return *root_; }
  uint64_t Version() const { return version_; }

  // Navigation. The node at prefix+path; nullptr when the path is right for
  // the schema but the tree holds nothing there. A list element without keys
  // names the list node. Errors (kNotFound for names the schema lacks,
  // kInvalidArgument for bad keys or origins) name the path in path text.
  base::Result<const Node*> Find(const gnmi::Path& prefix, const gnmi::Path& path) const;
  // The schema node of prefix+path, whether or not the tree holds data there.
  base::Result<const SchemaNode*> FindSchema(const gnmi::Path& prefix, const gnmi::Path& path) const;
  // Every node matching prefix+path, where a list element may leave keys out
  // or give "*" to match every entry; fn gets each node with its full path
  // (all keys filled in), in tree order.
  base::Error FindAll(const gnmi::Path& prefix, const gnmi::Path& path,
                      const std::function<void(const gnmi::Path&, const Node&)>& fn) const;
  // The entry of list (a list node) whose keys are keys, in "Key" order. O(1).
  const Node* Entry(const Node& list, std::span<const LeafValue> keys) const;

  // Mutation. Each call that changes the tree adds one to Version() and stamps
  // what it changed (see above).
  //
  // SetLeaf stores value in the leaf at prefix+path, creating the containers and
  // list entries on the way (an entry's key leaves set from the path). value
  // must be of the leaf's type (for a union, of one member's type; for a
  // leafref, of its target's) and satisfy it; else kInvalidArgument naming the
  // path and the reason, and nothing changes. For a leaf-list, value is added
  // unless present.
  base::Error SetLeaf(const gnmi::Path& prefix, const gnmi::Path& path, const LeafValue& value);
  // Delete removes the node at prefix+path and everything below it (a list
  // element without keys: every entry). Returns whether anything was removed;
  // deleting what is absent is no error. Errors as for Find. The root cannot be
  // removed, but deleting "/" (no elems) empties the tree.
  base::Result<bool> Delete(const gnmi::Path& prefix, const gnmi::Path& path);
  // Merge and replace of JSON values are in dataDecode.h.

  // Removal reporting.
  void RecordRemovals(bool on) { recordRemovals_ = on; }
  std::vector<Removal> TakeRemovals() { return std::exchange(removals_, {}); }

  // Bytes the tree holds for its nodes, texts and indexes (the pool's blocks
  // and index tables), for memory figures.
  size_t MemoryBytes() const;

 private:
  friend struct TreeAccess;
  struct Pool;
  const DataModel& model_;
  std::unique_ptr<Pool> pool_;
  Node* root_ = nullptr;
  uint64_t version_ = 0;
  bool recordRemovals_ = false;
  std::vector<Removal> removals_;
};

// The data path with keys of a gNMI path, as violations name it:
// "/interfaces/interface[name=eth0]/config/mtu" (keys in the order the path
// gives them; "\" and "]" in key values escaped with "\"); "/" for no elems.
std::string PathText(const gnmi::Path& path);

}  // namespace yang
