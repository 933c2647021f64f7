#pragma once

// What both readers of a schema document share besides their member dispatch
// (schemaReader.h): the names of the members they read, the checks they make
// and the assembly of nodes into a SchemaTree. The one-pass reader
// (loadSchema.cc) serves start-up; the DOM reader (tests/support/
// loadSchemaDom.cc) is the reference it is tested against, so the two must not
// differ in anything but how they walk the JSON text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/result.h"
#include "platform/yang/internal/arena.h"
#include "platform/yang/schemaTree.h"

namespace yang {

// The members read in each kind of object, in the order of their enum; any
// other member is skipped. Names are looked up in order, so the ones the
// catalogue holds most often come first.
enum class NodeMember : uint8_t {
  kName, kPrefix, kType, kKind, kAnnotation, kDir, kDefault, kConfig, kListAttr, kKey, kMandatory, kDescription,
  kExts, kAugmented, kConditional,
};
inline constexpr std::string_view kNodeMembers[] = {"Name",    "Prefix",   "Type",     "Kind",        "Annotation",
                                                    "Dir",     "Default",  "Config",   "ListAttr",    "Key",
                                                    "Mandatory", "Description", "Exts", "Augmented",
                                                    "Conditional"};
enum class TypeMember : uint8_t {
  kName, kKind, kRange, kPath, kPattern, kFractionDigits, kPOSIXPattern, kIdentityBase, kUnits, kLength, kDefault,
  kType, kBit,
};
inline constexpr std::string_view kTypeMembers[] = {"Name",    "Kind",           "Range",        "Path",
                                                    "Pattern", "FractionDigits", "POSIXPattern", "IdentityBase",
                                                    "Units",   "Length",         "Default",      "Type",
                                                    "Bit"};
enum class NumberMember : uint8_t { kKind, kValue, kFractionDigits };
inline constexpr std::string_view kNumberMembers[] = {"Kind", "Value", "FractionDigits"};
enum class IntervalMember : uint8_t { kMin, kMax };
inline constexpr std::string_view kIntervalMembers[] = {"Min", "Max"};
enum class BitMember : uint8_t { kName, kPosition };
inline constexpr std::string_view kBitMembers[] = {"Name", "Position"};
enum class IdentityBaseMember : uint8_t { kName, kValues };
inline constexpr std::string_view kIdentityBaseMembers[] = {"Name", "Values"};
// Identities and "OrderedBy" statements carry only a name the loader reads.
enum class NamedMember : uint8_t { kName };
inline constexpr std::string_view kNamedMembers[] = {"Name"};
enum class StatementMember : uint8_t { kKeyword, kHasArgument, kArgument };
inline constexpr std::string_view kStatementMembers[] = {"Keyword", "HasArgument", "Argument"};
enum class PrefixMember : uint8_t { kName, kSource };
inline constexpr std::string_view kPrefixMembers[] = {"Name", "Source"};
enum class ListAttrMember : uint8_t { kMinElements, kMaxElements, kOrderedBy };
inline constexpr std::string_view kListAttrMembers[] = {"MinElements", "MaxElements", "OrderedBy"};
enum class AnnotationMember : uint8_t { kSchemapath, kStructname, kIsFakeRoot };
inline constexpr std::string_view kAnnotationMembers[] = {"schemapath", "structname", "isFakeRoot"};

// The position of key in names, or -1.
template <size_t N>
int MemberIndex(const std::string_view (&names)[N], std::string_view key) {
  // Length and first letter rule out all but one name, mostly without a memcmp call.
  for (size_t i = 0; i < N; ++i) {
    if (names[i].size() == key.size() && names[i][0] == key[0] &&
        std::char_traits<char>::compare(names[i].data(), key.data(), key.size()) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The largest value of each numbered member.
inline constexpr uint64_t kMaxNodeKind = static_cast<uint64_t>(NodeKind::kDeviate);
inline constexpr uint64_t kMaxTypeKind = static_cast<uint64_t>(TypeKind::kUnion);
inline constexpr uint64_t kMaxNumberKind = static_cast<uint64_t>(NumberKind::kMax);
inline constexpr uint64_t kMaxTriState = 2;
inline constexpr uint64_t kMaxFractionDigits = 18;

class SchemaBuilder {
 public:
  // arenaBytes: the first block of the tree's arena, enough for the whole tree
  // of a real document.
  explicit SchemaBuilder(size_t arenaBytes);

  Arena& arena() { return *arena_; }

  // An error naming the node being read: "schema document: node /a/b: detail".
  base::Error Fail(std::string_view detail) const;
  base::Error KindFail(std::string_view member, std::string_view want) const;
  base::Error DepthFail(std::string_view what) const;
  // number as the value of member, or an error when it exceeds max.
  base::Error CheckNumber(std::string_view member, uint64_t number, uint64_t max) const;

  // The Dir key of the node about to be read, and the end of reading it.
  void Enter(std::string_view key) { where_.push_back(key); }
  void Leave() { where_.pop_back(); }

  // The members seen in one object, so that a repeated one is refused.
  class Members {
   public:
    explicit Members(SchemaBuilder& builder) : builder_(builder), mark_(builder.unknown_.size()) {}
    ~Members() {
      if (builder_.unknown_.size() != mark_) builder_.unknown_.resize(mark_);
    }
    Members(const Members&) = delete;
    Members& operator=(const Members&) = delete;
    // index: the member's position in its table, or -1 when the loader does
    // not read it. Fails when the object held key before.
    base::Error Add(int index, std::string_view key) {
      if (index < 0) return addUnknown(key);
      const uint32_t bit = uint32_t{1} << index;
      if ((known_ & bit) != 0) return builder_.repeated(key);
      known_ |= bit;
      return {};
    }

   private:
    base::Error addUnknown(std::string_view key);

    SchemaBuilder& builder_;
    size_t mark_;
    uint32_t known_ = 0;
  };

  // A new node or type in the tree.
  SchemaNode* NewNode(const SchemaNode* parent);
  YangType* NewType() { return arena_->New<YangType>(); }
  // node's extras, made its own on first use.
  NodeExtras& Extras(SchemaNode& node) {
    if (node.Extras == &kNoExtras) node.Extras = arena_->New<NodeExtras>();
    return const_cast<NodeExtras&>(*node.Extras);
  }
  // Sets node's children (document order), checking that their names differ.
  base::Error SetChildren(SchemaNode& node, std::span<const SchemaNode* const> children);
  // Files a node read outside "Augmented" under its structname, if it has one.
  void AddRecord(const SchemaNode& node);
  // Called when type, allocated from start on, is complete. A catalogue repeats
  // few distinct types thousands of times: an equal type read before is shared
  // and this one's memory given back; a new one gets slots for its compiled
  // patterns.
  const YangType* ShareType(YangType* type, const Arena::Mark& start);
  // The tree with root; fails when two nodes share a structname.
  base::Result<std::shared_ptr<SchemaTree>> Finish(const SchemaNode* root);

  // Scratch stacks for lists being read; a reader pushes from a mark, copies
  // its part into the arena and truncates to the mark, so nested lists share them.
  std::vector<const SchemaNode*> nodes;
  std::vector<const YangType*> types;
  std::vector<Interval> intervals;
  std::vector<std::string_view> texts;
  std::vector<Statement> statements;
  std::vector<Identity> identities;
  std::vector<Bit> bits;

 private:
  base::Error repeated(std::string_view key) const;

  std::shared_ptr<SchemaTree> tree_;
  Arena* arena_ = nullptr;
  std::vector<std::string_view> where_;  // Dir keys from the root to the node being read
  std::vector<std::string_view> unknown_;  // skipped members of the objects being read
  std::vector<uint32_t> order_;
  std::unordered_multimap<size_t, const YangType*> sharedTypes_;  // by typeHash
};

}  // namespace yang
