#pragma once

// A table of the texts of objects read before, and what each read as, so
// that the schema reader can take a repeated object's value without reading
// it again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/yang/internal/hashMix.h"

namespace yang {

// Texts are looked up by their first kWindow bytes, or by their first
// kShortWindow when shorter; the text they are looked up in must be followed
// by at least kWindow readable bytes.
inline constexpr size_t kWindow = 64;
inline constexpr size_t kShortWindow = 16;
static_assert(kWindow % 8 == 0 && kShortWindow % 8 == 0);

// An object whose text is byte for byte one read before in its place, and
// that lies no deeper, reads the same: siblings repeat their module's
// "Prefix", a quarter of the catalogue's text, and its 4,934 "Type" objects
// hold a few hundred distinct texts. A text is found by the hash of its first
// kWindow bytes, or of its first kShortWindow when it is shorter, after the
// one read last is tried. (A node's members lie at
// twice its depth plus one, so no deeper also means no deeper in nodes.)
// Texts with escapes are not kept: unescaping rewrites them in place.
template <typename Value>
class SeenTexts {
 public:
  struct Entry {
    std::string_view text;
    uint64_t hash = 0;  // of its first bytes, as many as its table's window
    size_t depth = 0;
    Value value{};
  };
  const Entry* Last() const { return last_; }
  // The entry whose text the left bytes at `at` begin with, and that may be
  // read at depth.
  const Entry* Find(const char* at, size_t left, size_t depth);
  // Keeps text unless it is shorter than kShortWindow.
  void Add(std::string_view text, size_t depth, Value value);

 private:
  // Entries found by the hash of their first window bytes. Many texts begin
  // alike (types of one kind, unions of the same members), so entries whose
  // windows hash alike form one chain, in the order they came, behind one
  // slot: a look-up steps over other hashes only, and past a slot per hash.
  template <size_t window>
  struct Table {
    const Entry* Find(const char* at, size_t left, size_t depth) const;
    const Entry* Add(std::string_view text, size_t depth, Value value);
    // The slot of hash: the one holding its chain, or the free one to take.
    size_t slotOf(uint64_t hash) const;
    std::vector<Entry> entries;
    std::vector<uint32_t> next;  // per entry, the chain's next entry + 1; 0 ends it
    std::vector<uint32_t> slots;  // the first entry of a chain + 1; 0 is free
    size_t chains = 0;
  };
  Table<kWindow> long_;  // texts of kWindow bytes or more
  Table<kShortWindow> short_;  // the shorter ones
  const Entry* last_ = nullptr;  // valid until the next Add, which replaces it
};

// The hash of the first `window` bytes at text, which may run into the zeroed
// padding behind the document.
template <size_t window>
inline uint64_t windowHash(const char* text) {
  uint64_t hash = kHashSeed;
  for (size_t at = 0; at < window; at += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, text + at, 8);
    hash = HashMix(hash, chunk);
  }
  return HashFinish(hash);
}

template <typename Value>
template <size_t window>
size_t SeenTexts<Value>::Table<window>::slotOf(uint64_t hash) const {
  const size_t mask = slots.size() - 1;
  size_t slot = hash & mask;
  while (slots[slot] != 0 && entries[slots[slot] - 1].hash != hash) slot = (slot + 1) & mask;
  return slot;
}

template <typename Value>
template <size_t window>
auto SeenTexts<Value>::Table<window>::Find(const char* at, size_t left, size_t depth) const -> const Entry* {
  if (slots.empty() || left < window) return nullptr;
  for (uint32_t link = slots[slotOf(windowHash<window>(at))]; link != 0; link = next[link - 1]) {
    const Entry& entry = entries[link - 1];
    if (depth <= entry.depth && entry.text.size() <= left &&
        std::memcmp(entry.text.data(), at, entry.text.size()) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

template <typename Value>
template <size_t window>
auto SeenTexts<Value>::Table<window>::Add(std::string_view text, size_t depth, Value value) -> const Entry* {
  if (2 * (chains + 1) > slots.size()) {
    slots.assign(std::max<size_t>(64, 2 * slots.size()), 0);
    for (uint32_t i = 0; i < entries.size(); ++i) {
      if (uint32_t& head = slots[slotOf(entries[i].hash)]; head == 0) head = i + 1;
    }
  }
  const auto added = static_cast<uint32_t>(entries.size());
  entries.push_back({text, windowHash<window>(text.data()), depth, value});
  next.push_back(0);
  uint32_t* link = &slots[slotOf(entries.back().hash)];
  if (*link == 0) ++chains;
  while (*link != 0) link = &next[*link - 1];
  *link = added + 1;
  return &entries.back();
}

template <typename Value>
auto SeenTexts<Value>::Find(const char* at, size_t left, size_t depth) -> const Entry* {
  const Entry* entry = long_.Find(at, left, depth);
  if (entry == nullptr) entry = short_.Find(at, left, depth);
  if (entry != nullptr) last_ = entry;
  return entry;
}

template <typename Value>
void SeenTexts<Value>::Add(std::string_view text, size_t depth, Value value) {
  if (text.size() >= kWindow) {
    last_ = long_.Add(text, depth, value);
  } else if (text.size() >= kShortWindow) {
    last_ = short_.Add(text, depth, value);
  } else {
    last_ = nullptr;
  }
}

}  // namespace yang
