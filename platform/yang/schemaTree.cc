#include "platform/yang/schemaTree.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstring>

#include "platform/yang/internal/arena.h"
#include "platform/yang/internal/hashMix.h"

namespace yang {

namespace {

// A record name's length and its first, middle and last bytes: the
// catalogue's 2,683 names are long (80 bytes and more) and share their
// beginnings, so hashing every byte cost more than the rest of indexing, while
// these pieces tell nearly all of them apart; Find compares whole names.
size_t hashName(std::string_view name) {
  auto word = [&](size_t at) {
    uint64_t chunk = 0;
    std::memcpy(&chunk, name.data() + at, 8);
    return chunk;
  };
  uint64_t hash = name.size() * kHashSeed;
  if (name.size() < 16) {
    uint64_t head = 0;
    uint64_t tail = 0;
    if (!name.empty()) std::memcpy(&head, name.data(), std::min<size_t>(name.size(), 8));
    if (name.size() > 8) std::memcpy(&tail, name.data() + 8, name.size() - 8);
    hash = HashMix(hash, head) ^ tail;
  } else {
    hash = HashMix(hash, word(0));
    hash = HashMix(hash, word(name.size() / 2 - 4));
    hash = HashMix(hash, word(name.size() - 16)) ^ word(name.size() - 8);
  }
  return HashFinish(hash * 0x94D049BB133111EBull);
}

// Accepts the slot of name's entry, name hashed to hash.
auto named(std::span<const SchemaTree::Entry> entries, std::string_view name, uint32_t hash) {
  return [entries, name, hash](const auto& slot) { return slot.hash == hash && entries[slot.entry - 1].first == name; };
}

}  // namespace

SchemaTree::SchemaTree(size_t arenaBytes) : arena_(std::make_unique<Arena>(arenaBytes)) {}

SchemaTree::~SchemaTree() {
  for (auto slots : patternSlots_) {
    for (auto& slot : slots) delete slot.load();
  }
}

const SchemaNode* SchemaTree::Find(std::string_view name) const {
  const auto hash = static_cast<uint32_t>(hashName(name));
  const Slot* slot = slots_.Find(hash, named(entries_, name, hash));
  return slot == nullptr ? nullptr : entries_[slot->entry - 1].second;
}

std::optional<std::string_view> SchemaTree::index() {
  slots_.Reset(entries_.size());
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    const std::string_view name = entries_[i].first;
    const auto hash = static_cast<uint32_t>(hashName(name));
    Slot& slot = slots_.Probe(hash, named(entries_, name, hash));
    if (slot.entry != 0) return name;
    slot = Slot{hash, i + 1};
  }
  return std::nullopt;
}

const SchemaNode* Directory::Find(std::string_view name) const {
  uint32_t low = 0;
  uint32_t high = size_;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    const SchemaNode* child = children_[byName_ ? byName_[mid] : mid];
    if (child->Name < name) {
      low = mid + 1;
    } else if (child->Name == name) {
      return child;
    } else {
      high = mid;
    }
  }
  return nullptr;
}

}  // namespace yang
