#include "platform/yang/arena.h"

#include <algorithm>

namespace yang {

namespace {
constexpr size_t kMinBlockSize = 16 * 1024;
constexpr size_t kMaxBlockSize = 1 << 20;
}

void* Arena::allocateInNewBlock(size_t bytes, size_t alignment) {
  // Blocks grow so a big tree needs few of them, while a small one wastes little.
  const size_t size = std::max(blockSize_, bytes + alignment);
  blockSize_ = std::clamp(blockSize_ * 2, kMinBlockSize, kMaxBlockSize);
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
  next_ = reinterpret_cast<std::byte*>(blocks_.back().get());
  left_ = size;
  return Allocate(bytes, alignment);
}

}  // namespace yang
