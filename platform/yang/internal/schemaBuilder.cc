/*
 * Assembles the pieces of a schema document into one SchemaTree, with nodes, types and lists
 * placed in the tree's arena. A reader asks for a node, fills it, then sets its children and files
 * its record; a finished type goes through ShareType, which finds an equal earlier one by hash and
 * confirms it by comparison. Errors carry the path that Enter and Leave maintain. Finish comes
 * last, since it hands the tree over.
 */
#include "platform/yang/internal/schemaBuilder.h"

#include <algorithm>
#include <cstring>

#include "platform/base/quote.h"
#include "platform/yang/internal/hashMix.h"

namespace yang {

namespace {

bool sameNumber(const Number& a, const Number& b) {
  return a.Kind == b.Kind && a.Value == b.Value && a.FractionDigits == b.FractionDigits;
}

bool sameIntervals(std::span<const Interval> a, std::span<const Interval> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Interval& x, const Interval& y) {
    return sameNumber(x.Min, y.Min) && sameNumber(x.Max, y.Max);
  });
}

bool sameTexts(std::span<const std::string_view> a, std::span<const std::string_view> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// A null base equals only another null one. Identities are compared by name and in order.
bool sameIdentityBase(const IdentityBase* a, const IdentityBase* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->Name == b->Name && std::equal(a->Values.begin(), a->Values.end(), b->Values.begin(), b->Values.end(),
                                          [](const Identity& x, const Identity& y) { return x.Name == y.Name; });
}

bool sameBits(std::span<const Bit> a, std::span<const Bit> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Bit& x, const Bit& y) { return x.Name == y.Name && x.Position == y.Position; });
}

// Union members are shared before their union is, so they compare by address.
bool sameType(const YangType& a, const YangType& b) {
  return a.Name == b.Name && a.Kind == b.Kind && a.FractionDigits == b.FractionDigits && a.Units == b.Units &&
         a.Path == b.Path && a.Default == b.Default && sameIntervals(a.Range, b.Range) &&
         sameIntervals(a.Length, b.Length) && sameTexts(a.Pattern, b.Pattern) &&
         sameTexts(a.POSIXPattern, b.POSIXPattern) && sameIdentityBase(a.IdentityBase, b.IdentityBase) &&
         sameBits(a.Bits, b.Bits) &&
         std::equal(a.Type.begin(), a.Type.end(), b.Type.begin(), b.Type.end());
}

// A text's length and its first and last eight bytes: type names and paths
// differ there, and sameType decides.
size_t textHash(std::string_view text) {
  // Zeroed first, because a text under eight bytes fills just part of head. From 9 to 15 bytes the
  // two parts overlap: "interface" gives "interfac" and "nterface".
  uint64_t head = 0;
  uint64_t tail = 0;
  if (!text.empty()) std::memcpy(&head, text.data(), std::min<size_t>(text.size(), 8));
  if (text.size() > 8) std::memcpy(&tail, text.data() + text.size() - 8, 8);
  return HashFinish(HashMix(head * kHashSeed, tail) ^ text.size());
}

// What tells most types apart; sameType decides.
size_t typeHash(const YangType& type) {
  // Each field hashed here must be one that sameType compares; otherwise equal types could hash
  // apart and would not be shared. Hashing a member type's address is sound because members were
  // shared before.
  const auto text = textHash;
  size_t hash = text(type.Name) ^ text(type.Path) * 31 ^ static_cast<size_t>(type.Kind) << 56;
  hash ^= (type.Range.size() + type.Pattern.size() * 7 + type.POSIXPattern.size() * 13 + type.Type.size() * 17) << 48;
  if (!type.Range.empty()) hash ^= type.Range[0].Max.Value * kHashSeed;
  if (!type.Type.empty()) hash = HashMix(hash, reinterpret_cast<uintptr_t>(type.Type[0]));
  if (type.IdentityBase != nullptr) hash ^= text(type.IdentityBase->Name) * 37;
  return hash;
}

}  // namespace

SchemaBuilder::SchemaBuilder(size_t arenaBytes)
    : tree_(new SchemaTree(arenaBytes)), arena_(tree_->arena_.get()) {}

base::Error SchemaBuilder::Fail(std::string_view detail) const {
  std::string message = "schema document: node ";
  for (std::string_view name : where_) message.append("/").append(name);
  if (where_.empty()) message.append("/");
  message.append(": ").append(detail);
  return base::DataLossError(std::move(message));
}

base::Error SchemaBuilder::KindFail(std::string_view member, std::string_view want) const {
  return Fail(base::Quote(member) + " is not " + std::string(want));
}

base::Error SchemaBuilder::DepthFail(std::string_view what) const {
  return Fail(std::string(what) + " nest deeper than " + std::to_string(kMaxSchemaDepth) + " levels");
}

base::Error SchemaBuilder::CheckNumber(std::string_view member, uint64_t number, uint64_t max) const {
  if (number <= max) return {};
  return Fail(base::Quote(member) + " has the unknown value " + std::to_string(number));
}

base::Error SchemaBuilder::repeated(std::string_view key) const { return Fail("duplicate member " + base::Quote(key)); }

base::Error SchemaBuilder::Members::addUnknown(std::string_view key) {
  // Members the loader skips are rare; a short list is enough.
  auto& unknown = builder_.unknown_;
  // Looked up before key is pushed, or it would find itself, and from mark_ on, so that skipped
  // members of enclosing objects do not count as repeats.
  const bool seen = std::find(unknown.begin() + static_cast<std::ptrdiff_t>(mark_), unknown.end(), key) != unknown.end();
  unknown.push_back(key);
  if (seen) return builder_.repeated(key);
  return {};
}

SchemaNode* SchemaBuilder::NewNode(const SchemaNode* parent) {
  SchemaNode* node = arena_->New<SchemaNode>();
  node->Parent = parent;
  return node;
}

base::Error SchemaBuilder::SetChildren(SchemaNode& node, std::span<const SchemaNode* const> children) {
  node.Dir.children_ = arena_->Copy(children).data();
  node.Dir.size_ = static_cast<uint32_t>(children.size());
  // Documents usually list children in name order; then one pass proves the
  // order and that no two share a name, and no index is needed.
  size_t inOrder = 1;
  while (inOrder < children.size() && children[inOrder - 1]->Name < children[inOrder]->Name) ++inOrder;
  // Also taken with one child or none, as inOrder starts at 1. Equal neighbours stop the loop
  // above, so duplicates go on to the check below.
  if (inOrder >= children.size()) return {};
  auto byName = [&](uint32_t a, uint32_t b) { return children[a]->Name < children[b]->Name; };
  order_.resize(children.size());
  for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::sort(order_.begin(), order_.end(), byName);
  auto sameName = [&](uint32_t a, uint32_t b) { return children[a]->Name == children[b]->Name; };
  // Sorting puts equal names side by side. Children b, a, c give order_ 1, 0, 2: positions in
  // children_, which keeps document order.
  if (auto twin = std::adjacent_find(order_.begin(), order_.end(), sameName); twin != order_.end()) {
    return Fail("two children are named " + base::Quote(children[*twin]->Name));
  }
  node.Dir.byName_ = arena_->Copy(std::span<const uint32_t>(order_)).data();
  return {};
}

void SchemaBuilder::AddRecord(const SchemaNode& node) {
  if (!node.Annotation->structname.empty()) tree_->entries_.emplace_back(node.Annotation->structname, &node);
}

const YangType* SchemaBuilder::ShareType(YangType* type, const Arena::Mark& start) {
  const size_t hash = typeHash(*type);
  for (auto [at, end] = sharedTypes_.equal_range(hash); at != end; ++at) {
    if (sameType(*at->second, *type)) {
      // Gives back type and what was allocated since start. No shared type is lost with it: a
      // member type first made since start has an address that no earlier type holds, so sameType
      // would have returned false.
      arena_->Rewind(start);
      return at->second;
    }
  }
  // One slot per pattern of POSIXPattern, or of Pattern when that is empty. This follows the
  // lookup, so a type that is given back leaves no entry in patternSlots_.
  if (const auto patterns = type->POSIXPattern.empty() ? type->Pattern : type->POSIXPattern; !patterns.empty()) {
    auto slots = arena_->NewArray<std::atomic<const re2::RE2*>>(patterns.size());
    type->compiledPatterns = slots.data();
    tree_->patternSlots_.push_back(slots);
  }
  sharedTypes_.emplace(hash, type);
  return type;
}

// Call it once, after the last node is read: success moves tree_ out of the builder, which can
// build nothing more.
base::Result<std::shared_ptr<SchemaTree>> SchemaBuilder::Finish(const SchemaNode* root) {
  tree_->root_ = root;
  if (auto shared = tree_->index()) {
    return base::DataLossError("schema document: two nodes have the structname " + std::string(*shared));
  }
  return std::move(tree_);
}

}  // namespace yang
