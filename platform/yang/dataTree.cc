/*
 * Keeps a data tree in small nodes drawn from a pool and changes it by path. Siblings form a
 * circular, singly linked ring of which the parent stores only the last, so last->next_ is the
 * first and appending needs no walk; a list adds a count and, once it has grown, a hash index over
 * its entries' keys. SetLeaf and Delete resolve a path into steps, check the request, change nodes
 * through TreeAccess and then stamp the nodes along the path. An entry's key leaves must stay in
 * front of its other children, because comparing and hashing entries reads the leading children.
 */
#include "platform/yang/dataTree.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "platform/yang/dataDecode.h"
#include "platform/yang/dataPath.h"
#include "platform/yang/internal/arena.h"
#include "platform/yang/internal/typedValue.h"
#include "platform/yang/internal/treeAccess.h"
#include "platform/yang/keyHash.h"

namespace yang {

// Size classes of powers of two, from free lists or carved from blocks of up
// to 1 MiB; nodes are the 32-byte class. Larger pieces come one by one. A
// large tree is written once from end to end, so beyond kHugeFrom its blocks,
// and its large pieces, are huge pages: one fault per 2 MiB rather than per
// 4 KiB is most of the kernel's share of decoding a large document. Below it
// a huge page's unused part would be a large share of a tree's memory.
struct DataTree::Pool {
  static constexpr int kMinClass = 4;
  static constexpr int kMaxClass = 16;
  static constexpr size_t kBlock = 1 << 20;
  static constexpr size_t kFirstBlock = 4 << 10;
  static constexpr size_t kHugeFrom = 8 << 20;

  // The exponent of the smallest power of two that holds bytes: 32 gives 5, 33 gives 6, and
  // anything up to 16 gives 4, which leaves room for a free-list link. bytes must be above 0, or
  // the subtraction wraps.
  static int classOf(size_t bytes) { return std::max(kMinClass, static_cast<int>(std::bit_width(bytes - 1))); }

  void* Allocate(size_t bytes) {
    const int size = classOf(bytes);
    if (size > kMaxClass) {
      Block piece = NewBlock(bytes, bytes);
      if (!piece) throw std::bad_alloc();
      void* out = piece.get();
      // Pieces above 64 KiB are owned by this table, keyed by address, so that Free can release
      // them one at a time.
      big.emplace(out, std::move(piece));
      bigBytes += bytes;
      return out;
    }
    // A free piece holds the link to the next free one in its first bytes, so the lists need no
    // memory of their own.
    if (void* out = free[size]) {
      free[size] = *static_cast<void**>(out);
      return out;
    }
    const size_t piece = size_t{1} << size;
    if (left < piece) {
      // Small trees stay small: blocks grow with the tree up to kBlock.
      const bool huge = blockBytes >= kHugeFrom;
      // Each new block is as large as all earlier ones together: 4 KiB, 4, 8, 16 and so on up to 1
      // MiB. What was left of the previous block is not used again.
      const size_t bytes = huge ? kHugePage : std::min(kBlock, std::max({kFirstBlock, piece, blockBytes}));
      blocks.push_back(NewBlock(bytes, huge ? bytes : 0));
      if (!blocks.back()) throw std::bad_alloc();
      blockBytes += bytes;
      next = blocks.back().get();
      left = bytes;
    }
    void* out = next;
    next += piece;
    left -= piece;
    return out;
  }

  // bytes must be the size given to Allocate, since it alone decides which list or table the piece
  // returns to. Small pieces stay with the pool for reuse; only large ones are released.
  void Free(void* memory, size_t bytes) {
    const int size = classOf(bytes);
    if (size > kMaxClass) {
      bigBytes -= bytes;
      big.erase(memory);
      return;
    }
    *static_cast<void**>(memory) = free[size];
    free[size] = memory;
  }

  std::vector<Block> blocks;
  char* next = nullptr;
  size_t left = 0;
  void* free[kMaxClass + 1] = {};
  std::unordered_map<void*, Block> big;
  size_t blockBytes = 0;
  size_t bigBytes = 0;
};

namespace {

// As a value of small_, says that the text lies in a pool piece; any other value is the length of
// a text held inside the node.
constexpr uint8_t kHeapText = 0xFF;
// Below this many entries a list is scanned rather than indexed.
constexpr uint32_t kIndexFrom = 8;
// From this many entries on, a decoder's out-of-order entries are sorted in
// once rather than each placed by a walk.
constexpr uint32_t kSortFrom = 64;

bool isTextKind(TypeKind kind) {
  return kind == TypeKind::kString || kind == TypeKind::kBinary || kind == TypeKind::kBits ||
         kind == TypeKind::kInstanceIdentifier;
}

// Decimal64 belongs here because its digits are held in the signed integer field.
bool isSigned(TypeKind kind) {
  return (kind >= TypeKind::kInt8 && kind <= TypeKind::kInt64) || kind == TypeKind::kDecimal64;
}

bool isUnsigned(TypeKind kind) { return kind >= TypeKind::kUint8 && kind <= TypeKind::kUint64; }

// The position of name among the blank-separated key names, or -1.
int keyIndex(std::string_view keys, std::string_view name) {
  int index = 0;
  size_t begin = 0;
  while (begin < keys.size()) {
    size_t end = keys.find(' ', begin);
    if (end == std::string_view::npos) end = keys.size();
    if (keys.substr(begin, end - begin) == name) return index;
    ++index;
    begin = end + 1;
  }
  return -1;
}

// Counts blanks, so "name type" gives 2; the names must be separated by single blanks.
size_t keyCount(std::string_view keys) {
  if (keys.empty()) return 0;
  size_t count = 1;
  for (char c : keys) count += c == ' ';
  return count;
}

// Never gives kEntry: an entry has the same schema node as its list, and EnsureEntry sets that
// shape itself.
Node::Shape shapeOf(const SchemaNode& schema) {
  if (schema.IsList()) return Node::Shape::kList;
  if (schema.IsLeafList()) return Node::Shape::kLeafList;
  if (schema.IsDir()) return Node::Shape::kContainer;
  return Node::Shape::kLeaf;
}

// A natural comparison: runs of digits compare as numbers (eth2 < eth10).
int naturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t ei = i;
      size_t ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      // Leading zeros are skipped but one digit is kept, so "000" compares as "0".
      size_t si = i;
      size_t sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      // Without leading zeros the longer run is the larger number, and runs of equal length
      // compare as text. For eth2 and eth10 the lengths 1 and 2 decide, and no number is ever
      // built that could overflow.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      if (int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)); c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  // Both texts ended together but may differ in leading zeros: eth01 and eth1 tie as numbers, and
  // plain text order puts eth01 first. So 0 means equal texts, which keeps distinct keys apart.
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

template <typename T>
int threeWay(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Joins each key's kind and value into one byte string and hashes that. Keys that operator== calls
// equal must hash alike; enumeration values go in by address, as they are compared, so a hash
// means nothing outside the running process.
uint64_t hashKeys(std::span<const LeafValue> keys) {
  // Keys are short: one buffer on the stack holds nearly all of them.
  char local[256];
  std::string spill;
  size_t used = 0;
  auto append = [&](const void* bytes, size_t size) {
    if (spill.empty() && used + size <= sizeof local) {
      std::memcpy(local + used, bytes, size);
      used += size;
      return;
    }
    // The bytes gathered so far move over first; from then on spill is not empty and takes
    // everything that follows, which keeps the order.
    if (spill.empty()) spill.assign(local, used);
    spill.append(static_cast<const char*>(bytes), size);
  };
  for (const LeafValue& key : keys) {
    const char kind = static_cast<char>(key.kind);
    append(&kind, 1);
    if (isTextKind(key.kind)) {
      append(key.text.data(), key.text.size());
      // Adds the literal's zero byte, which marks where this text ends and the next key starts.
      append("", 1);
    } else {
      uint64_t word = key.enumValue != nullptr ? reinterpret_cast<uintptr_t>(key.enumValue)
                      : isUnsigned(key.kind)   ? key.unsignedInteger
                                               : static_cast<uint64_t>(key.integer) ^ key.boolean;
      append(&word, sizeof word);
    }
  }
  return KeyHash(spill.empty() ? std::string_view(local, used) : std::string_view(spill));
}

// The order of keys against entry's keys.
int compareKeys(std::span<const LeafValue> keys, const Node& entry) {
  auto child = entry.children().begin();
  for (const LeafValue& key : keys) {
    // An entry with fewer children than there are keys sorts before them.
    if (child == entry.children().end()) return 1;
    if (int c = CompareLeafValues(key, child->value())) return c;
    ++child;
  }
  return 0;
}

bool keysEqual(const Node& entry, std::span<const LeafValue> keys) {
  auto child = entry.children().begin();
  for (const LeafValue& key : keys) {
    if (child == entry.children().end() || !(child->value() == key)) return false;
    ++child;
  }
  return true;
}

}  // namespace

// Values of different kinds are never equal, so in a union the string "1" and the number 1 are two
// values. Enumeration values compare by address, so both sides must come from the same DataModel.
bool operator==(const LeafValue& a, const LeafValue& b) {
  if (a.kind != b.kind) return false;
  if (isTextKind(a.kind)) return a.text == b.text;
  if (a.kind == TypeKind::kEnumeration || a.kind == TypeKind::kIdentityref) return a.enumValue == b.enumValue;
  if (a.kind == TypeKind::kBool) return a.boolean == b.boolean;
  if (isUnsigned(a.kind)) return a.unsignedInteger == b.unsignedInteger;
  return a.integer == b.integer && a.fractionDigits == b.fractionDigits;
}

// The order in which entries are kept: by kind first, then texts with digit runs as numbers,
// identities by name and then module, enumerations by their number rather than their name.
int CompareLeafValues(const LeafValue& a, const LeafValue& b) {
  if (a.kind != b.kind) return threeWay(a.kind, b.kind);
  if (isTextKind(a.kind)) return naturalCompare(a.text, b.text);
  if (a.enumValue != nullptr && b.enumValue != nullptr) {
    if (a.kind == TypeKind::kIdentityref) {
      if (int c = naturalCompare(a.enumValue->name, b.enumValue->name)) return c;
      return naturalCompare(a.enumValue->module, b.enumValue->module);
    }
    return threeWay(a.enumValue->number, b.enumValue->number);
  }
  if (a.kind == TypeKind::kBool) return threeWay(a.boolean, b.boolean);
  if (isUnsigned(a.kind)) return threeWay(a.unsignedInteger, b.unsignedInteger);
  return threeWay(a.integer, b.integer);
}

std::string LeafValueText(const LeafValue& value) {
  if (isTextKind(value.kind)) return std::string(value.text);
  if (value.enumValue != nullptr) {
    if (value.kind == TypeKind::kIdentityref && !value.enumValue->module.empty()) {
      return std::string(value.enumValue->module) + ":" + std::string(value.enumValue->name);
    }
    return std::string(value.enumValue->name);
  }
  switch (value.kind) {
    case TypeKind::kBool:
      return value.boolean ? "true" : "false";
    case TypeKind::kEmpty:
    case TypeKind::kNone:
      return "";
    case TypeKind::kDecimal64:
      return DecimalText(value.integer, value.fractionDigits);
    default:
      return isUnsigned(value.kind) ? std::to_string(value.unsignedInteger) : std::to_string(value.integer);
  }
}

// Shapes other than a leaf give a default LeafValue. A text is a view into the node or its pool
// piece, so it lasts only until the leaf gets another value or is freed.
LeafValue Node::value() const {
  LeafValue out;
  if (shape() != Shape::kLeaf) return out;
  out.kind = static_cast<TypeKind>(kind_);
  if (isTextKind(out.kind)) {
    if (small_ == kHeapText) {
      // A text in the pool starts with its length in 4 bytes, followed by the characters; memcpy
      // reads it without asking for alignment.
      uint32_t length = 0;
      std::memcpy(&length, payload_.text, sizeof length);
      out.text = {payload_.text + sizeof length, length};
    } else {
      out.text = {payload_.inlineText, small_};
    }
  } else if (out.kind == TypeKind::kEnumeration || out.kind == TypeKind::kIdentityref) {
    out.enumValue = payload_.enumValue;
  } else if (out.kind == TypeKind::kBool) {
    out.boolean = payload_.boolean;
  } else if (isUnsigned(out.kind)) {
    out.unsignedInteger = payload_.unsignedInteger;
  } else if (isSigned(out.kind)) {
    out.integer = payload_.integer;
    out.fractionDigits = out.kind == TypeKind::kDecimal64 ? small_ : 0;
  }
  return out;
}

const Node* Node::Child(std::string_view name) const {
  // Entries and items all carry their parent's schema node, so a name cannot pick one of them;
  // entries are found by keys instead.
  if (shape() != Shape::kContainer && shape() != Shape::kEntry) return nullptr;
  const SchemaNode* child = schema_->Child(name);
  return child == nullptr ? nullptr : TreeAccess::FindChild(*this, *child);
}

size_t Node::size() const {
  // Lists keep a count; for the other shapes the children are counted by a walk.
  if (shape() == Shape::kList) return payload_.list->count;
  size_t count = 0;
  for (const Node& child : children()) {
    (void)child;
    ++count;
  }
  return count;
}

// ---- nodes ----------------------------------------------------------------

Node* TreeAccess::Last(const Node& parent) { return parent.lastChild(); }

// The node comes unlinked: the caller sets next_ and puts it into a ring. A list also gets a
// ListIndex from the pool, which FreeSubtree gives back.
Node* TreeAccess::NewNode(DataTree& tree, const SchemaNode& schema, Node::Shape shape, uint64_t stamp) {
  Node* node = ::new (tree.pool_->Allocate(sizeof(Node))) Node();
  node->schema_ = &schema;
  node->shape_ = static_cast<uint64_t>(shape);
  node->stamp_ = stamp;
  if (shape == Node::Shape::kList) node->payload_.list = ::new (tree.pool_->Allocate(sizeof(ListIndex))) ListIndex();
  return node;
}

void TreeAccess::FreeChildren(DataTree& tree, Node& node) {
  Node* last = Last(node);
  if (last == nullptr) return;
  Node* child = last->next_;
  for (;;) {
    // Both the next pointer and the end test are taken before the child is freed, because
    // Pool::Free writes its link over the start of the piece.
    Node* following = child->next_;
    const bool end = child == last;
    FreeSubtree(tree, child);
    if (end) break;
    child = following;
  }
  if (node.shape() == Node::Shape::kList) {
    node.payload_.list->last = nullptr;
  } else {
    node.payload_.last = nullptr;
  }
}

// Does not unlink node. Callers take it out of its ring first or, like FreeChildren, drop the
// whole ring afterwards.
void TreeAccess::FreeSubtree(DataTree& tree, Node* node) {
  DataTree::Pool& pool = *tree.pool_;
  if (node->shape() == Node::Shape::kLeaf) {
    if (isTextKind(static_cast<TypeKind>(node->kind_)) && node->small_ == kHeapText) {
      uint32_t length = 0;
      std::memcpy(&length, node->payload_.text, sizeof length);
      pool.Free(const_cast<char*>(node->payload_.text), sizeof length + length);
    }
  } else {
    FreeChildren(tree, *node);
  }
  if (node->shape() == Node::Shape::kList) {
    ListIndex* list = node->payload_.list;
    if (list->slots != nullptr) pool.Free(list->slots, sizeof(Node*) * (list->mask + 1));
    pool.Free(list, sizeof(ListIndex));
  }
  pool.Free(node, sizeof(Node));
}

// Returns whether the leaf changed, which SetLeaf needs to decide on a new stamp. A leaf of kind
// kNone has no value yet, so the comparison is skipped and the value stored.
bool TreeAccess::Store(DataTree& tree, Node& leaf, const LeafValue& value) {
  if (static_cast<TypeKind>(leaf.kind_) != TypeKind::kNone && leaf.value() == value) return false;
  DataTree::Pool& pool = *tree.pool_;
  // The old text must go before kind_ and small_ are overwritten, since only those two fields tell
  // that the payload points to a pool piece.
  if (isTextKind(static_cast<TypeKind>(leaf.kind_)) && leaf.small_ == kHeapText) {
    uint32_t length = 0;
    std::memcpy(&length, leaf.payload_.text, sizeof length);
    pool.Free(const_cast<char*>(leaf.payload_.text), sizeof length + length);
  }
  leaf.kind_ = static_cast<uint64_t>(value.kind);
  leaf.small_ = 0;
  leaf.payload_.unsignedInteger = 0;
  if (isTextKind(value.kind)) {
    // Texts that fit into the payload stay in the node, which saves an allocation and a jump in
    // memory.
    if (value.text.size() <= sizeof leaf.payload_.inlineText) {
      std::memcpy(leaf.payload_.inlineText, value.text.data(), value.text.size());
      leaf.small_ = value.text.size();
    } else {
      const auto length = static_cast<uint32_t>(value.text.size());
      char* text = static_cast<char*>(pool.Allocate(sizeof length + length));
      std::memcpy(text, &length, sizeof length);
      std::memcpy(text + sizeof length, value.text.data(), length);
      leaf.payload_.text = text;
      leaf.small_ = kHeapText;
    }
  } else if (value.kind == TypeKind::kEnumeration || value.kind == TypeKind::kIdentityref) {
    leaf.payload_.enumValue = value.enumValue;
  } else if (value.kind == TypeKind::kBool) {
    leaf.payload_.boolean = value.boolean;
  } else if (isUnsigned(value.kind)) {
    leaf.payload_.unsignedInteger = value.unsignedInteger;
  } else {
    leaf.payload_.integer = value.integer;
    leaf.small_ = value.fractionDigits;
  }
  return true;
}

// ---- children ---------------------------------------------------------------

namespace {

// Where child goes among its siblings: an entry's keys first, then schema order.
uint32_t rankOf(const DataModel& model, const Node&, const SchemaNode& child) { return model.Rank(child); }

}  // namespace

// Schema addresses identify a child, because EnsureChild keeps at most one child per schema node
// in a container or entry.
Node* TreeAccess::FindChild(const Node& parent, const SchemaNode& schema) {
  Node* last = Last(parent);
  if (last == nullptr) return nullptr;
  for (Node* child = last->next_;; child = child->next_) {
    if (child->schema_ == &schema) return child;
    if (child == last) return nullptr;
  }
}

// parent must be a container or an entry, because its payload is used directly as the last child;
// a list keeps that pointer in its ListIndex.
Node* TreeAccess::EnsureChild(DataTree& tree, Node& parent, const SchemaNode& schema, uint64_t stamp,
                              bool* created) {
  *created = false;
  Node*& last = parent.payload_.last;
  if (last == nullptr) {
    Node* node = NewNode(tree, schema, shapeOf(schema), stamp);
    node->next_ = node;
    last = node;
    *created = true;
    return node;
  }
  if (last->schema_ == &schema) return last;
  const DataModel& model = tree.model();
  const uint32_t rank = rankOf(model, parent, schema);
  // Data mostly comes in schema order, so the new child usually goes last.
  const bool append = rankOf(model, parent, *last->schema_) < rank;
  Node* before = last;  // the node to insert after; last itself puts it first
  // If the last child ranks lower than the new one, no child can have this schema already, so both
  // the search and the walk are skipped.
  if (!append) {
    for (Node* child = last->next_;; child = child->next_) {
      if (child->schema_ == &schema) return child;
      // With ranks 0, 2, 5 and a new child of rank 3 the walk stops at 5, with before at 2. If
      // even the first child ranks higher, before is still last: the node then follows last, which
      // makes it the first, and last stays as it is.
      if (rankOf(model, parent, *child->schema_) > rank) break;
      before = child;
    }
  }
  Node* node = NewNode(tree, schema, shapeOf(schema), stamp);
  node->next_ = before->next_;
  before->next_ = node;
  if (append) last = node;
  *created = true;
  return node;
}

// child must be in parent's ring, or the search for its predecessor never ends.
void TreeAccess::RemoveChild(DataTree& tree, Node& parent, Node* child) {
  Node*& last = parent.payload_.last;
  Node* before = last;
  while (before->next_ != child) before = before->next_;
  // A child that is its own predecessor is the only one, so the ring becomes empty.
  if (before == child) {
    last = nullptr;
  } else {
    before->next_ = child->next_;
    if (last == child) last = before;
  }
  FreeSubtree(tree, child);
}

// ---- entries ----------------------------------------------------------------

namespace {

// Probing ends only at an empty slot; EnsureEntry provides for that by keeping at least half of
// the table empty. Equal keys are not looked for here.
void indexInsert(ListIndex& list, Node* entry, uint64_t hash) {
  for (size_t slot = hash & list.mask;; slot = (slot + 1) & list.mask) {
    if (list.slots[slot] == nullptr) {
      list.slots[slot] = entry;
      return;
    }
  }
}

// The slot holding entry.
size_t indexSlot(const ListIndex& list, const Node* entry, std::vector<LeafValue>& scratch) {
  // The keys give the slot to start from and the address ends the search, so entry must be in the
  // index and still have its key leaves.
  TreeAccess::EntryKeys(*entry, scratch);
  size_t slot = hashKeys(scratch) & list.mask;
  while (list.slots[slot] != entry) slot = (slot + 1) & list.mask;
  return slot;
}

// Removal from linear probing: later entries of the cluster move back into
// the gap, so that no tombstones slow lookups down.
void indexErase(ListIndex& list, size_t slot, std::vector<LeafValue>& scratch) {
  list.slots[slot] = nullptr;
  for (size_t at = (slot + 1) & list.mask; list.slots[at] != nullptr; at = (at + 1) & list.mask) {
    Node* moving = list.slots[at];
    TreeAccess::EntryKeys(*moving, scratch);
    const size_t home = hashKeys(scratch) & list.mask;
    // moving may fill the gap when its home is not within (slot, at].
    const bool between = slot < at ? (home > slot && home <= at) : (home > slot || home <= at);
    // With the gap at 3 and moving at 5, a home of 4 or 5 stays, as a search from there does not
    // cross the gap, while a home of 2 moves to 3, where its search would otherwise stop. The
    // second form of the test is for clusters that wrap around the table's end.
    if (!between) {
      list.slots[slot] = moving;
      list.slots[at] = nullptr;
      slot = at;
    }
  }
}

}  // namespace

// Takes the leading children as keys, which holds because Rank puts key leaves first and SetLeaf
// and Delete refuse to change or remove them singly. Texts in keys are views into those leaves.
void TreeAccess::EntryKeys(const Node& entry, std::vector<LeafValue>& keys) {
  keys.clear();
  const size_t count = keyCount(entry.schema().Key);
  const Node* child = Last(entry);
  for (size_t i = 0; i < count && child != nullptr; ++i) {
    child = child->next_;
    keys.push_back(child->value());
  }
}

std::vector<std::string_view> TreeAccess::KeyNames(const SchemaNode& list) {
  std::vector<std::string_view> names;
  const std::string_view keys = list.Key;
  size_t begin = 0;
  while (begin < keys.size()) {
    size_t end = keys.find(' ', begin);
    if (end == std::string_view::npos) end = keys.size();
    if (end > begin) names.push_back(keys.substr(begin, end - begin));
    begin = end + 1;
  }
  return names;
}

namespace {

// The entry with keys, whose hash is hash when the list is indexed.
Node* findEntry(const ListIndex& list, std::span<const LeafValue> keys, uint64_t hash) {
  if (list.last == nullptr) return nullptr;
  // Without an index the entries are compared one by one and hash is not used.
  if (list.slots == nullptr) {
    for (const Node& entry : TreeAccess::Ring(list.last)) {
      if (keysEqual(entry, keys)) return const_cast<Node*>(&entry);
    }
    return nullptr;
  }
  for (size_t slot = hash & list.mask; list.slots[slot] != nullptr; slot = (slot + 1) & list.mask) {
    // Different keys may land in the same cluster, so a hash alone is no match and the keys
    // themselves decide.
    if (keysEqual(*list.slots[slot], keys)) return list.slots[slot];
  }
  return nullptr;
}

}  // namespace

Node* TreeAccess::FindEntry(const Node& listNode, std::span<const LeafValue> keys) {
  const ListIndex& list = *listNode.payload_.list;
  return findEntry(list, keys, list.slots == nullptr ? 0 : hashKeys(keys));
}

// keys must follow "Key" order, as they are paired with KeyLeaves by index. A caller that passes
// deferOrder must run SortEntries before anything relies on the entries' order.
Node* TreeAccess::EnsureEntry(DataTree& tree, Node& listNode, std::span<const LeafValue> keys, uint64_t stamp,
                              bool* created, bool deferOrder) {
  *created = false;
  ListIndex& list = *listNode.payload_.list;
  const uint64_t hash = list.count + 1 > kIndexFrom ? hashKeys(keys) : 0;
  if (Node* found = findEntry(list, keys, hash)) return found;
  const SchemaNode& schema = listNode.schema();
  Node* entry = NewNode(tree, schema, Node::Shape::kEntry, stamp);
  // Key leaves go in key order, so each is appended.
  const auto keyLeaves = tree.model().KeyLeaves(schema);
  Node* last = nullptr;
  for (size_t i = 0; i < keyLeaves.size() && i < keys.size(); ++i) {
    Node* leaf = NewNode(tree, *keyLeaves[i], Node::Shape::kLeaf, stamp);
    Store(tree, *leaf, keys[i]);
    // Each leaf is linked behind last and points on to the first; the first one points to itself.
    leaf->next_ = last == nullptr ? leaf : last->next_;
    if (last != nullptr) last->next_ = leaf;
    last = leaf;
  }
  entry->payload_.last = last;
  *created = true;
  if (list.last == nullptr) {
    entry->next_ = entry;
    list.last = entry;
  } else {
    // Entries in user order are always appended, others when their keys are not below the last
    // entry's. Once unsorted is set, the last entry need not be the greatest, so comparing with it
    // is pointless and everything is appended.
    bool append = schema.ListAttr->OrderedByUser || list.unsorted || compareKeys(keys, *list.last) >= 0;
    if (!append && deferOrder && list.count >= kSortFrom) append = list.unsorted = true;
    Node* before = list.last;  // the entry to insert after; the last one puts it first
    if (!append) {
      // Out of key order: the first entry with greater keys follows the new one.
      for (Node* at = list.last->next_;; at = at->next_) {
        if (compareKeys(keys, *at) < 0) break;
        before = at;
      }
    }
    entry->next_ = before->next_;
    before->next_ = entry;
    if (append) list.last = entry;
  }
  ++list.count;
  if (list.slots != nullptr && 2 * list.count <= list.mask + 1) {
    indexInsert(list, entry, hash);
  } else if (list.count > kIndexFrom) {
    if (list.slots != nullptr) tree.pool_->Free(list.slots, sizeof(Node*) * (list.mask + 1));
    // The size must be a power of two for the mask to work. Nine entries give 36, rounded up to 64
    // slots, which last until 32 entries; the 33rd leads to a table of 256.
    const size_t size = std::bit_ceil(size_t{4} * list.count);
    list.slots = static_cast<Node**>(tree.pool_->Allocate(sizeof(Node*) * size));
    // Pool memory may hold old contents, and a null pointer is what marks an empty slot.
    std::memset(list.slots, 0, sizeof(Node*) * size);
    list.mask = static_cast<uint32_t>(size - 1);
    std::vector<LeafValue> scratch;
    Node* at = list.last;
    // The new entry is already in the ring, so this loop indexes it together with the others.
    do {
      at = at->next_;
      EntryKeys(*at, scratch);
      indexInsert(list, at, hashKeys(scratch));
    } while (at != list.last);
  }
  return entry;
}

// Only the ring is linked anew. The nodes stay where they are, so the index, which holds their
// addresses, remains valid.
void TreeAccess::SortEntries(Node& listNode) {
  ListIndex& list = *listNode.payload_.list;
  if (!list.unsorted) return;
  list.unsorted = false;
  std::vector<std::pair<std::vector<LeafValue>, Node*>> entries;
  entries.reserve(list.count);
  for (const Node& entry : Ring(list.last)) {
    // Keys are read once per entry rather than in each comparison of the sort.
    entries.emplace_back();
    EntryKeys(entry, entries.back().first);
    entries.back().second = const_cast<Node*>(&entry);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    for (size_t i = 0; i < a.first.size() && i < b.first.size(); ++i) {
      if (int c = CompareLeafValues(a.first[i], b.first[i])) return c < 0;
    }
    return false;
  });
  // The modulo closes the ring: the last entry points back to the first.
  for (size_t i = 0; i < entries.size(); ++i) entries[i].second->next_ = entries[(i + 1) % entries.size()].second;
  list.last = entries.back().second;
}

void TreeAccess::RemoveEntry(DataTree& tree, Node& listNode, Node* entry) {
  ListIndex& list = *listNode.payload_.list;
  std::vector<LeafValue> scratch;
  // Must come before any freeing, because finding the slot hashes the entry's key leaves.
  if (list.slots != nullptr) indexErase(list, indexSlot(list, entry, scratch), scratch);
  --list.count;
  if (entry->next_ == entry) {
    list.last = nullptr;
    FreeSubtree(tree, entry);
    return;
  }
  // The last entry has no following one to move into its place except the first, which would break
  // the order, so here the predecessor is found by a walk.
  if (entry == list.last) {
    Node* before = entry->next_;
    while (before->next_ != entry) before = before->next_;
    before->next_ = entry->next_;
    list.last = before;
    FreeSubtree(tree, entry);
    return;
  }
  // Without a back link, the following entry moves into this node, which
  // keeps the order and costs no walk.
  Node* following = entry->next_;
  // The following entry's slot has to be found while that node still holds its keys; it then
  // points to entry, which takes over the contents.
  if (list.slots != nullptr) list.slots[indexSlot(list, following, scratch)] = entry;
  // Only the children go, since the node itself is used again for the following entry.
  FreeChildren(tree, *entry);
  *entry = *following;
  // With two entries, following pointed back to entry, so after the copy entry points to itself
  // and is a ring of one.
  if (following == list.last) list.last = entry;
  // Only the node is freed, as its children now belong to entry. Pointers to the following entry
  // taken before this call are no longer valid.
  tree.pool_->Free(following, sizeof(Node));
}

// ---- leaf-lists ---------------------------------------------------------------

bool TreeAccess::AddItem(DataTree& tree, Node& leafList, const LeafValue& value, uint64_t stamp) {
  Node*& last = leafList.payload_.last;
  if (last != nullptr) {
    for (Node* item = last->next_;; item = item->next_) {
      // Items are unique, so an equal value is refused after a scan over all items; new ones go to
      // the end and keep the order of arrival.
      if (item->value() == value) return false;
      if (item == last) break;
    }
  }
  Node* item = NewNode(tree, leafList.schema(), Node::Shape::kLeaf, stamp);
  Store(tree, *item, value);
  if (last == nullptr) {
    item->next_ = item;
  } else {
    item->next_ = last->next_;
    last->next_ = item;
  }
  last = item;
  return true;
}

// ---- the tree -----------------------------------------------------------------

DataTree::DataTree(const DataModel& model) : model_(model), pool_(std::make_unique<Pool>()) {
  // The root exists from the start, and Delete only empties it.
  root_ = TreeAccess::NewNode(*this, model.root(), Node::Shape::kContainer, 0);
}

// The pool's blocks go with it; only pieces from the heap need a walk, and
// they are in the pool's table.
DataTree::~DataTree() = default;

// Counts what the pool has reserved, including freed pieces waiting for reuse, so deleting small
// nodes does not lower it.
size_t DataTree::MemoryBytes() const {
  return pool_->blockBytes + pool_->bigBytes;
}

// A path that the schema allows but that holds no data gives nullptr, not an error.
base::Result<const Node*> DataTree::Find(const gnmi::Path& prefix, const gnmi::Path& path) const {
  std::vector<Step> steps;
  if (base::Error error = TreeAccess::Resolve(*this, prefix, path, false, steps)) return error;
  return const_cast<const Node*>(steps.back().node);
}

base::Result<const SchemaNode*> DataTree::FindSchema(const gnmi::Path& prefix, const gnmi::Path& path) const {
  std::vector<Step> steps;
  if (base::Error error = TreeAccess::Resolve(*this, prefix, path, true, steps)) return error;
  return steps.back().schema;
}

const Node* DataTree::Entry(const Node& list, std::span<const LeafValue> keys) const {
  if (list.shape() != Node::Shape::kList) return nullptr;
  return TreeAccess::FindEntry(list, keys);
}

namespace {

// Stamps the whole way down to a change, because a walk such as WalkLeaves does not look below a
// node whose stamp is too old.
void stampSteps(std::span<Step> steps, uint64_t stamp) {
  for (Step& step : steps) {
    if (step.node != nullptr) TreeAccess::SetStamp(*step.node, stamp);
  }
}

}  // namespace

// Shape, value and key checks come before Materialize, so a refused request creates no nodes. For
// a leaf-list, one call adds one item.
base::Error DataTree::SetLeaf(const gnmi::Path& prefix, const gnmi::Path& path, const LeafValue& value) {
  std::vector<Step> steps;
  if (base::Error error = TreeAccess::Resolve(*this, prefix, path, false, steps)) return error;
  const Step last = steps.back();
  auto refuse = [&](std::string_view reason) {
    return base::InvalidArgumentError(TreeAccess::PathTextOf(steps) + ": " + std::string(reason));
  };
  if (last.shape != Node::Shape::kLeaf && last.shape != Node::Shape::kLeafList) return refuse("not a leaf or leaf-list");
  if (auto reason = CheckLeafValue(model_, *last.schema, value)) return refuse(*reason);
  const uint64_t stamp = TreeAccess::NextStamp(*this);
  // The root is a container, so a leaf has at least one step before it.
  const Step& parent = steps[steps.size() - 2];
  if (parent.shape == Node::Shape::kEntry && keyIndex(parent.schema->Key, last.schema->Name) >= 0) {
    // Setting a key to the value it already has is accepted and changes nothing.
    if (last.node != nullptr && last.node->value() == value) return {};
    return refuse("a list key is set by the entry's path, not changed");
  }
  steps.pop_back();
  TreeAccess::Materialize(*this, steps, stamp);
  bool created = false;
  Node* node = TreeAccess::EnsureChild(*this, *steps.back().node, *last.schema, stamp, &created);
  const bool changed = last.shape == Node::Shape::kLeaf ? TreeAccess::Store(*this, *node, value)
                                                        : TreeAccess::AddItem(*this, *node, value, stamp);
  // Setting a value that is already there leaves the stamps alone, so nobody who asks for changes
  // is told of one.
  if (!changed && !created) return {};
  TreeAccess::SetStamp(*node, stamp);
  stampSteps(steps, stamp);
  TreeAccess::Commit(*this, stamp);
  return {};
}

// Returns false when there was nothing to delete, in which case the version stays as it is.
base::Result<bool> DataTree::Delete(const gnmi::Path& prefix, const gnmi::Path& path) {
  std::vector<Step> steps;
  if (base::Error error = TreeAccess::Resolve(*this, prefix, path, false, steps)) return error;
  const uint64_t stamp = TreeAccess::NextStamp(*this);
  if (steps.size() == 1) {
    if (root_->children().empty()) return false;
    if (recordRemovals_) {
      // The root's own path has no elements to name, so one removal is recorded for each of its
      // children.
      for (const Node& child : root_->children()) {
        gnmi::Path removed;
        TreeAccess::AddElem(removed, child);
        removals_.push_back({std::move(removed), stamp});
      }
    }
    TreeAccess::FreeChildren(*this, *root_);
    root_->stamp_ = stamp;
    version_ = stamp;
    return true;
  }
  Step& last = steps.back();
  if (last.node == nullptr) return false;
  const Step& parent = steps[steps.size() - 2];
  // Without its leading key leaves an entry could be neither compared nor found in the index.
  if (parent.shape == Node::Shape::kEntry && keyIndex(parent.schema->Key, last.schema->Name) >= 0) {
    return base::InvalidArgumentError(TreeAccess::PathTextOf(steps) +
                                      ": a list key goes only with its entry; delete the entry");
  }
  // The path has to be taken here, before steps is shortened below. It names the entry even when
  // its emptied list goes as well.
  if (recordRemovals_) removals_.push_back({TreeAccess::PathOf(steps), stamp});
  if (last.shape == Node::Shape::kEntry) {
    Node& list = *steps[steps.size() - 2].node;
    TreeAccess::RemoveEntry(*this, list, last.node);
    // A list without entries is not kept. The extra pop makes the one below take off the list's
    // step too, so that stampSteps does not write to a freed node.
    if (list.payload_.list->count == 0) {
      TreeAccess::RemoveChild(*this, *steps[steps.size() - 3].node, &list);
      steps.pop_back();
    }
  } else {
    TreeAccess::RemoveChild(*this, *parent.node, last.node);
  }
  steps.pop_back();
  stampSteps(steps, stamp);
  version_ = stamp;
  return true;
}

}  // namespace yang
