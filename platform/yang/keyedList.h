#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/yang/keyHash.h"
#include "platform/yang/probeTable.h"
#include "platform/yang/textKey.h"

namespace yang {

template <typename T>
concept ListKeyType = std::same_as<T, std::string> || std::same_as<T, int8_t> || std::same_as<T, int16_t> ||
                      std::same_as<T, int32_t> || std::same_as<T, int64_t> || std::same_as<T, uint8_t> ||
                      std::same_as<T, uint16_t> || std::same_as<T, uint32_t> || std::same_as<T, uint64_t>;

// A keyed list's members: a map from key to member record that iterates in
// ascending key order (text keys byte-wise as std::string compares, integers
// numerically). Members are made by Emplace, empty, and keep their address
// for the life of the list; there is no removal.
//
// Members live in chunks that double in size, so a list of n members costs
// about log2(n) allocations. Lookup goes through a hash index once the list
// outgrows a few members. Insertion order serves as key order while keys
// arrive ascending; otherwise the first ordered walk sorts once and keeps
// that order until the next insertion, which ends every walk in progress.
// Const members may be called from several threads at once, like a
// std::map's.
template <ListKeyType Key, typename Member>
class KeyedList {
 public:
  // A key as lookups take it: text as a view, integers by value.
  using KeyArg = std::conditional_t<std::same_as<Key, std::string>, std::string_view, Key>;

  // What a walk gives: the key a member is filed under, and the member.
  struct Entry {
    explicit Entry(KeyArg k) : key(k) {}
    const Key key;
    Member member;
  };

  template <typename E>
  class Iterator {
   public:
    using value_type = std::remove_const_t<E>;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    explicit Iterator(Entry* const* at) : at_(at) {}
    E& operator*() const { return **at_; }
    E* operator->() const { return *at_; }
    Iterator& operator++() { ++at_; return *this; }
    Iterator operator++(int) { Iterator was = *this; ++at_; return was; }
    friend bool operator==(Iterator, Iterator) = default;

   private:
    Entry* const* at_ = nullptr;
  };

  KeyedList() = default;
  KeyedList(const KeyedList&) = delete;
  KeyedList& operator=(const KeyedList&) = delete;
  KeyedList(KeyedList&& other) noexcept { swap(other); }
  KeyedList& operator=(KeyedList&& other) noexcept {
    KeyedList gone(std::move(other));
    swap(gone);
    return *this;
  }
  ~KeyedList() {
    delete sorted_.load(std::memory_order_relaxed);
    size_t left = entries_.size();
    for (size_t c = 0; c < chunks_.size(); ++c) {
      const size_t capacity = size_t{1} << c;
      std::destroy_n(chunks_[c], std::min(left, capacity));
      left -= std::min(left, capacity);
      std::allocator<Entry>().deallocate(chunks_[c], capacity);
    }
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The member under key, or nullptr.
  Member* Find(KeyArg key) { return memberAt(findIndex(key, hashIfIndexed(key))); }
  const Member* Find(KeyArg key) const { return memberAt(findIndex(key, hashIfIndexed(key))); }
  bool Contains(KeyArg key) const { return Find(key) != nullptr; }

  // The member under key and true when Emplace made it (empty, under a copy
  // of key), false when it was there already.
  std::pair<Member*, bool> Emplace(KeyArg key) {
    // Answers give a member's leaves one after another: the member of the
    // last call is the likely one, and checking it first spares the index.
    if (recent_ < entries_.size() && same(entries_[recent_]->key, key)) return {&entries_[recent_]->member, false};
    const uint64_t hash = hashIfIndexed(key);
    const size_t found = findIndex(key, hash);
    if (found != kNone) {
      recent_ = found;
      return {&entries_[found]->member, false};
    }
    const size_t index = entries_.size();
    Entry* entry = std::construct_at(nextSlot(), key);
    if (ascending_ && index > 0 && !less(entries_.back()->key, key)) ascending_ = false;
    entries_.push_back(entry);
    recent_ = index;
    // No walker runs while the list changes, so the sorted order needs no exchange.
    if (std::vector<Entry*>* stale = sorted_.load(std::memory_order_relaxed)) {
      delete stale;
      sorted_.store(nullptr, std::memory_order_relaxed);
    }
    if (index_.capacity() != 0) addSlot(hash, index);
    else if (entries_.size() > kScanned) buildIndex();
    return {&entry->member, true};
  }

  // Entries in ascending key order.
  Iterator<Entry> begin() { return Iterator<Entry>(ordered().data()); }
  Iterator<Entry> end() { return Iterator<Entry>(ordered().data() + entries_.size()); }
  Iterator<const Entry> begin() const { return Iterator<const Entry>(ordered().data()); }
  Iterator<const Entry> end() const { return Iterator<const Entry>(ordered().data() + entries_.size()); }

 private:
  // Lists this short are searched entry by entry: most subinterface lists
  // hold one member, and an index would outweigh it.
  static constexpr size_t kScanned = 8;
  static constexpr size_t kNone = SIZE_MAX;

  static bool less(const Key& a, KeyArg b) {
    if constexpr (std::same_as<Key, std::string>) return TextKey::Compare(a, b) < 0;
    else return a < b;
  }
  static bool same(const Key& a, KeyArg b) { return a == b; }

  static uint64_t hashOf(KeyArg key) {
    if constexpr (std::same_as<Key, std::string>) {
      return KeyHash(key);
    } else {
      const uint64_t wide = static_cast<uint64_t>(key);
      return KeyHash(std::string_view(reinterpret_cast<const char*>(&wide), sizeof wide));
    }
  }
  uint64_t hashIfIndexed(KeyArg key) const { return index_.capacity() == 0 ? 0 : hashOf(key); }

  Member* memberAt(size_t index) const { return index == kNone ? nullptr : &entries_[index]->member; }

  // A slot holds the low 32 bits of the key's hash above the entry index
  // plus one; 0 is free. The stored bits let the index grow without hashing
  // the keys again and rule out most unequal keys without touching them.
  static uint64_t slotOf(uint64_t hash, size_t index) { return (hash << 32) | (index + 1); }
  static uint64_t tagOf(uint64_t slot) { return slot >> 32; }
  static size_t indexOf(uint64_t slot) { return (slot & 0xffffffffULL) - 1; }

  size_t findIndex(KeyArg key, uint64_t hash) const {
    if (index_.capacity() == 0) {
      for (size_t i = 0; i < entries_.size(); ++i) {
        if (same(entries_[i]->key, key)) return i;
      }
      return kNone;
    }
    const uint64_t tag = hash & 0xffffffffULL;
    const uint64_t* slot =
        index_.Find(tag, [&](uint64_t s) { return tagOf(s) == tag && same(entries_[indexOf(s)]->key, key); });
    return slot == nullptr ? kNone : indexOf(*slot);
  }

  // Keeps the index at most half full, so probes stay short.
  void addSlot(uint64_t hash, size_t index) {
    if (entries_.size() * 2 > index_.capacity()) index_.Grow(tagOf);
    index_.Claim(hash & 0xffffffffULL) = slotOf(hash, index);
  }

  void buildIndex() {
    index_.Reset(entries_.size() * 2);
    for (size_t i = 0; i < entries_.size(); ++i) {
      const uint64_t hash = hashOf(entries_[i]->key);
      index_.Claim(hash & 0xffffffffULL) = slotOf(hash, i);
    }
  }

  // Chunk c holds 2^c entries, so entry i sits in chunk bit_width(i + 1) - 1.
  Entry* nextSlot() {
    const size_t index = entries_.size();
    const size_t chunk = std::bit_width(index + 1) - 1;
    if (chunk == chunks_.size()) chunks_.push_back(std::allocator<Entry>().allocate(size_t{1} << chunk));
    return chunks_[chunk] + (index + 1 - (size_t{1} << chunk));
  }

  // Entries in key order: insertion order while keys came ascending, else
  // the sorted order, made by the first walk after an insertion. Concurrent
  // walkers may each sort; one order is kept, the others dropped.
  const std::vector<Entry*>& ordered() const {
    if (ascending_) return entries_;
    if (const std::vector<Entry*>* cached = sorted_.load(std::memory_order_acquire)) return *cached;
    auto fresh = std::make_unique<std::vector<Entry*>>(sortedOf(entries_));
    std::vector<Entry*>* expected = nullptr;
    if (sorted_.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
      return *fresh.release();
    }
    return *expected;
  }

  // An entry while sorting: with a word that orders as its key does where
  // the words differ, so most comparisons touch no entry. Text keys give the
  // 8 bytes after the prefix all keys share ("Ethernet"), big-endian and
  // padded with zeros; equal words leave it to the keys.
  struct Sorting {
    uint64_t word;
    Entry* entry;
  };
  static bool before(const Sorting& a, const Sorting& b) {
    return a.word != b.word ? a.word < b.word : less(a.entry->key, b.entry->key);
  }

  static std::vector<Sorting> sortingOf(const std::vector<Entry*>& entries) {
    std::vector<Sorting> out;
    out.reserve(entries.size());
    if constexpr (std::same_as<Key, std::string>) {
      const std::string_view first = entries.empty() ? std::string_view() : std::string_view(entries[0]->key);
      size_t shared = first.size();
      for (const Entry* entry : entries) {
        shared = std::mismatch(first.begin(), first.begin() + std::min(shared, entry->key.size()),
                               entry->key.begin()).first - first.begin();
      }
      for (Entry* entry : entries) {
        uint64_t word = 0;
        const std::string_view rest = std::string_view(entry->key).substr(shared, 8);
        for (size_t i = 0; i < rest.size(); ++i) word |= uint64_t{static_cast<unsigned char>(rest[i])} << (56 - 8 * i);
        out.push_back({word, entry});
      }
    } else {
      // Integers in order as unsigned words: signed ones with the sign bit flipped.
      for (Entry* entry : entries) {
        uint64_t word = static_cast<uint64_t>(entry->key);
        if constexpr (std::is_signed_v<Key>) word ^= uint64_t{1} << 63;
        out.push_back({word, entry});
      }
    }
    return out;
  }

  // entries in key order: their ascending runs merged pairwise. Devices
  // answer in a few long runs ("Ethernet9" before "Ethernet10"), which take
  // a few passes where a sort would compare n log n times.
  static std::vector<Entry*> sortedOf(const std::vector<Entry*>& entries) {
    std::vector<Sorting> from = sortingOf(entries);
    std::vector<size_t> runs = {0};
    for (size_t i = 1; i < from.size(); ++i) {
      if (before(from[i], from[i - 1])) runs.push_back(i);
    }
    runs.push_back(from.size());
    std::vector<Sorting> to(from.size());
    while (runs.size() > 2) {
      std::vector<size_t> merged = {0};
      for (size_t r = 0; r + 1 < runs.size(); r += 2) {
        const size_t middle = runs[r + 1];
        const size_t last = r + 2 < runs.size() ? runs[r + 2] : middle;
        std::merge(from.begin() + runs[r], from.begin() + middle, from.begin() + middle, from.begin() + last,
                   to.begin() + runs[r], before);
        merged.push_back(last);
      }
      runs.swap(merged);
      from.swap(to);
    }
    std::vector<Entry*> sorted;
    sorted.reserve(from.size());
    for (const Sorting& sorting : from) sorted.push_back(sorting.entry);
    return sorted;
  }

  void swap(KeyedList& other) noexcept {
    std::swap(chunks_, other.chunks_);
    std::swap(entries_, other.entries_);
    std::swap(index_, other.index_);
    std::swap(ascending_, other.ascending_);
    std::swap(recent_, other.recent_);
    std::vector<Entry*>* mine = sorted_.load(std::memory_order_relaxed);
    sorted_.store(other.sorted_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    other.sorted_.store(mine, std::memory_order_relaxed);
  }

  std::vector<Entry*> chunks_;
  std::vector<Entry*> entries_;  // in insertion order
  ProbeTable<uint64_t> index_;  // by key hash; empty while the list is short
  size_t recent_ = 0;  // the entry the last Emplace returned
  bool ascending_ = true;
  mutable std::atomic<std::vector<Entry*>*> sorted_{nullptr};
};

}  // namespace yang
