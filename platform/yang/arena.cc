#include "platform/yang/arena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace yang {

namespace {
constexpr size_t kMaxBlockSize = 1 << 20;
}

void* Arena::Allocate(size_t bytes, size_t alignment) {
  size_t pad = (alignment - reinterpret_cast<uintptr_t>(next_) % alignment) % alignment;
  if (next_ == nullptr || pad + bytes > left_) {
    // Blocks grow so a big tree needs few of them, while a small one wastes little.
    size_t size = std::max(blockSize_, bytes + alignment);
    blockSize_ = std::min(blockSize_ * 2, kMaxBlockSize);
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    next_ = blocks_.back().get();
    left_ = size;
    pad = (alignment - reinterpret_cast<uintptr_t>(next_) % alignment) % alignment;
  }
  std::byte* out = next_ + pad;
  next_ = out + bytes;
  left_ -= pad + bytes;
  return out;
}

std::string_view Arena::Copy(std::string_view text) {
  if (text.empty()) return {};
  char* out = static_cast<char*>(Allocate(text.size(), 1));
  std::memcpy(out, text.data(), text.size());
  return {out, text.size()};
}

}  // namespace yang
