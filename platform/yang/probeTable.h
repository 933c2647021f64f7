#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace yang {

// Open addressing with linear probing over a power-of-two array of slots that
// the owner fills and reads: a slot equal to Slot{} is free, any other is
// taken. The owner hashes, decides what a slot holds (the entry itself, or
// its position elsewhere and some hash bits that rule out most unequal keys
// without touching them) and when to grow; kept at most half full, probes
// stay short. There is no removal. Const members may be called from several
// threads at once.
template <typename Slot>
class ProbeTable {
 public:
  size_t capacity() const { return slots_.size(); }
  std::span<const Slot> slots() const { return slots_; }

  // Every slot free, room for count taken ones at most half full.
  void Reset(size_t count) {
    slots_.assign(count == 0 ? 0 : std::bit_ceil(2 * count), Slot{});
    mask_ = slots_.empty() ? 0 : slots_.size() - 1;
  }

  // The first slot on hash's path that match accepts, or nullptr when a free
  // slot ends the path first. match sees taken slots only.
  template <typename Match>
  const Slot* Find(uint64_t hash, Match&& match) const {
    if (slots_.empty()) return nullptr;
    for (size_t at = hash & mask_; !(slots_[at] == Slot{}); at = (at + 1) & mask_) {
      if (match(slots_[at])) return &slots_[at];
    }
    return nullptr;
  }

  // The first slot on hash's path that match accepts, or else the free slot
  // that ends the path, for the owner to fill. Needs a free slot.
  template <typename Match>
  Slot& Probe(uint64_t hash, Match&& match) {
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot == Slot{} || match(slot)) return slot;
    }
  }
  // The free slot that ends hash's path, for the owner to fill.
  Slot& Claim(uint64_t hash) {
    return Probe(hash, [](const Slot&) { return false; });
  }

  // Twice the slots, each taken one filed again under hashOf(slot).
  template <typename HashOf>
  void Grow(HashOf&& hashOf) {
    std::vector<Slot> old(2 * slots_.size(), Slot{});
    old.swap(slots_);
    mask_ = slots_.empty() ? 0 : slots_.size() - 1;
    for (const Slot& slot : old) {
      if (!(slot == Slot{})) Claim(hashOf(slot)) = slot;
    }
  }

 private:
  std::vector<Slot> slots_;
  size_t mask_ = 0;  // slots_.size() - 1, kept: a slot's size need not be a power of two
};

}  // namespace yang
