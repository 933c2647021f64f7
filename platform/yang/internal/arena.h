#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace yang {

// A block of memory from NewBlock.
struct FreeBlock {
  void operator()(char* block) const;
};
using Block = std::unique_ptr<char[], FreeBlock>;

// The size of a huge page on x86-64.
inline constexpr size_t kHugePage = 2 << 20;

// An uninitialised block of at least `bytes` bytes. A large one is aligned so
// that its first `hugeBytes` (rounded down to whole huge pages; the block grows
// to hold them) are backed by huge pages: the schema document and its tree are
// written from end to end at start-up, and one fault per 2 MiB instead of one
// per 4 KiB is most of a cold load's cost. Null when memory is exhausted.
Block NewBlock(size_t bytes, size_t hugeBytes = 0);

// Arena hands out memory that lives until the arena is destroyed, from a few
// large blocks, so a schema tree of thousands of nodes costs a handful of
// allocations. Only trivially destructible objects may live in it.
class Arena {
 public:
  // firstBlock: the size of the first block, for a caller that knows roughly
  // how much it will need; pages of a block that are never written cost nothing.
  explicit Arena(size_t firstBlock = 16 * 1024) : blockSize_(firstBlock) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* Allocate(size_t bytes, size_t alignment) {
    const size_t pad = (alignment - reinterpret_cast<uintptr_t>(next_) % alignment) % alignment;
    if (pad + bytes > left_) return allocateInNewBlock(bytes, alignment);
    std::byte* out = next_ + pad;
    next_ = out + bytes;
    left_ -= pad + bytes;
    return out;
  }

  template <typename T>
  T* New() {
    static_assert(std::is_trivially_destructible_v<T>);
    return ::new (Allocate(sizeof(T), alignof(T))) T();
  }

  // A copy of items.
  template <typename T>
  std::span<const T> Copy(std::span<const T> items) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (items.empty()) return {};
    T* out = static_cast<T*>(Allocate(items.size_bytes(), alignof(T)));
    std::uninitialized_copy(items.begin(), items.end(), out);
    return {out, items.size()};
  }

  // Value-initialised array of n items.
  template <typename T>
  std::span<T> NewArray(size_t n) {
    static_assert(std::is_trivially_destructible_v<T>);
    if (n == 0) return {};
    T* out = static_cast<T*>(Allocate(sizeof(T) * n, alignof(T)));
    for (size_t i = 0; i < n; ++i) ::new (out + i) T();
    return {out, n};
  }

  // How far the arena is filled, to give back what is allocated after it.
  struct Mark {
    size_t blocks;
    std::byte* next;
    size_t left;
  };
  Mark Position() const { return {blocks_.size(), next_, left_}; }
  // Gives back everything allocated since mark when it all came from the block
  // mark was taken in; else it stays allocated.
  void Rewind(const Mark& mark) {
    if (mark.blocks != blocks_.size()) return;
    next_ = mark.next;
    left_ = mark.left;
  }

  std::string_view Copy(std::string_view text) {
    if (text.empty()) return {};
    char* out = static_cast<char*>(Allocate(text.size(), 1));
    std::memcpy(out, text.data(), text.size());
    return {out, text.size()};
  }

 private:
  void* allocateInNewBlock(size_t bytes, size_t alignment);

  std::vector<Block> blocks_;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
  size_t blockSize_;
};

}  // namespace yang
