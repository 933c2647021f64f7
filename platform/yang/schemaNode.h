#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

namespace re2 {
class RE2;
}

namespace yang {

// The schema nodes of a loaded schema document. Every member mirrors the
// document member of the same name; an absent member reads as its zero value.
// Nodes, types and all their texts live in the SchemaTree that loaded them and
// stay valid as long as that tree; they are never changed after loading, so any
// thread may read them. Equal types are one object, which every node of that
// type points to.

// "Kind" of a node.
enum class NodeKind : uint8_t {
  kLeaf = 0,  // leaf or leaf-list
  kDirectory = 1,  // container or list
  kAnyData = 2,
  kAnyXml = 3,
  kCase = 4,
  kChoice = 5,
  kInput = 6,
  kNotification = 7,
  kOutput = 8,
  kDeviate = 9,
};

// "Config" and "Mandatory": not stated, true, false.
enum class TriState : uint8_t { kUnset = 0, kTrue = 1, kFalse = 2 };

// A YANG statement as the document carries it ("Exts" entries, "Source").
struct Statement {
  std::string_view Keyword;
  bool HasArgument = false;
  std::string_view Argument;
};

// "Prefix": the defining module's prefix and its prefix statement.
struct NodePrefix {
  std::string_view Name;
  Statement Source;
};

// "ListAttr" of lists and leaf-lists. "OrderedBy" null reads as system order.
struct ListAttributes {
  uint64_t MinElements = 0;
  uint64_t MaxElements = std::numeric_limits<uint64_t>::max();  // no limit
  bool OrderedByUser = false;
};

// "Annotation" of directory nodes.
struct NodeAnnotation {
  std::string_view schemapath;  // "/openconfig-interfaces/interfaces"; "/" for the root
  std::string_view structname;  // the record type name, "" when absent
  bool isFakeRoot = false;
};

// What an absent "Prefix" or "Annotation" reads as.
inline constexpr NodePrefix kNoPrefix{};
inline constexpr NodeAnnotation kNoAnnotation{};

// "Kind" of a type: the built-in base type.
enum class TypeKind : uint8_t {
  kNone = 0,
  kInt8 = 1,
  kInt16 = 2,
  kInt32 = 3,
  kInt64 = 4,
  kUint8 = 5,
  kUint16 = 6,
  kUint32 = 7,
  kUint64 = 8,
  kBinary = 9,
  kBits = 10,
  kBool = 11,
  kDecimal64 = 12,
  kEmpty = 13,
  kEnumeration = 14,
  kIdentityref = 15,
  kInstanceIdentifier = 16,
  kLeafref = 17,
  kString = 18,
  kUnion = 19,
};

// A bound of a "Range" or "Length" interval.
enum class NumberKind : uint8_t { kNonNegative = 0, kNegative = 1, kMin = 2, kMax = 3 };
struct Number {
  NumberKind Kind = NumberKind::kNonNegative;
  uint64_t Value = 0;  // the magnitude
  uint8_t FractionDigits = 0;
};
struct Interval {
  Number Min, Max;
};

struct Identity {
  std::string_view Name;
};
// "IdentityBase": the base identity and the identities derived from it.
struct IdentityBase {
  std::string_view Name;
  std::span<const Identity> Values;
};

// One of "Bit": a bit of a bits type.
struct Bit {
  std::string_view Name;
  uint32_t Position = 0;
};

// "Type" of a leaf or leaf-list. The document's "Enum" member is always {}
// (the bindings' EnumRegistry holds enumeration values), so it is not kept.
struct YangType {
  std::string_view Name;  // "uint32", or the typedef name ("counter64")
  TypeKind Kind = TypeKind::kNone;
  std::span<const Interval> Range;
  std::span<const Interval> Length;
  uint8_t FractionDigits = 0;
  std::string_view Units;
  std::string_view Path;  // a leafref's target, "../config/name"
  std::span<const std::string_view> Pattern;
  std::span<const std::string_view> POSIXPattern;  // RE2 syntax, anchored as written
  const yang::IdentityBase* IdentityBase = nullptr;
  std::span<const Bit> Bits;  // "Bit": a bits type's bits, in position order
  std::span<const YangType* const> Type;  // union members
  std::string_view Default;

  // One slot per entry of the pattern list that validation uses (POSIXPattern,
  // or Pattern when that is empty), filled by validation on first use; the
  // compiled expressions belong to the tree. Not part of the document.
  std::atomic<const re2::RE2*>* compiledPatterns = nullptr;
};

class SchemaNode;

// The members few nodes carry.
struct NodeExtras {
  std::string_view Default;
  std::string_view Description;  // carried only by "Augmented" entries
  std::span<const Statement> Exts;
  std::span<const SchemaNode* const> Augmented;
};
inline constexpr NodeExtras kNoExtras{};

// "Dir": the child nodes in document order, plus a name index.
class Directory {
 public:
  std::span<const SchemaNode* const> children() const { return {children_, size_}; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const SchemaNode* const* begin() const { return children_; }
  const SchemaNode* const* end() const { return children_ + size_; }
  // The child named name, or nullptr. O(log n).
  const SchemaNode* Find(std::string_view name) const;

 private:
  friend class SchemaBuilder;
  const SchemaNode* const* children_ = nullptr;
  const uint32_t* byName_ = nullptr;  // positions in name order; nullptr when children_ are in name order
  uint32_t size_ = 0;
};

class SchemaNode {
 public:
  std::string_view Name;
  NodeKind Kind = NodeKind::kLeaf;
  TriState Config = TriState::kUnset;
  TriState Mandatory = TriState::kUnset;
  // "Conditional": under a `when` (its own, or its `uses`' or augment's) or in
  // a case of a choice, so whether it may exist depends on other data.
  bool Conditional = false;
  // Held by reference, so that a node fits in two cache lines: siblings share
  // their module's prefix, only directories carry annotations, and few nodes
  // carry any of the extras.
  const NodePrefix* Prefix = &kNoPrefix;
  const NodeAnnotation* Annotation = &kNoAnnotation;
  const NodeExtras* Extras = &kNoExtras;
  Directory Dir;
  std::string_view Key;  // key leaf names separated by single blanks
  const ListAttributes* ListAttr = nullptr;
  const YangType* Type = nullptr;
  // The enclosing node; nullptr for the root. For "Augmented" entries, the node
  // they augment.
  const SchemaNode* Parent = nullptr;

  bool IsDir() const { return Kind == NodeKind::kDirectory; }
  bool IsList() const { return IsDir() && ListAttr != nullptr; }
  bool IsContainer() const { return IsDir() && ListAttr == nullptr; }
  bool IsLeaf() const { return Kind == NodeKind::kLeaf && ListAttr == nullptr; }
  bool IsLeafList() const { return Kind == NodeKind::kLeaf && ListAttr != nullptr; }
  // Configuration rather than state: the nearest "Config" stated on this node
  // or an ancestor decides; true when none states one (RFC 7950, 7.21.1).
  bool IsConfig() const {
    for (const SchemaNode* at = this; at != nullptr; at = at->Parent) {
      if (at->Config != TriState::kUnset) return at->Config == TriState::kTrue;
    }
    return true;
  }
  const SchemaNode* Child(std::string_view name) const { return Dir.Find(name); }
};

}  // namespace yang
