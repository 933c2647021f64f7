#include "platform/yang/internal/arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace yang {

namespace {
constexpr size_t kMinBlockSize = 16 * 1024;
constexpr size_t kMaxBlockSize = 1 << 20;
}  // namespace

void FreeBlock::operator()(char* block) const { std::free(block); }

Block NewBlock(size_t bytes, size_t hugeBytes) {
  const size_t huge = hugeBytes / kHugePage * kHugePage;
  bytes = std::max(bytes, huge);
  void* block = nullptr;
  if (::posix_memalign(&block, huge > 0 ? kHugePage : alignof(std::max_align_t), std::max<size_t>(bytes, 1)) != 0) {
    return nullptr;
  }
  // Advice only: where the kernel offers no huge pages, small ones serve.
  if (huge > 0) ::madvise(block, huge, MADV_HUGEPAGE);
  return Block(static_cast<char*>(block));
}

void* Arena::allocateInNewBlock(size_t bytes, size_t alignment) {
  // Blocks grow so a big tree needs few of them, while a small one wastes little.
  const size_t size = std::max(blockSize_, bytes + alignment);
  blockSize_ = std::clamp(blockSize_ * 2, kMinBlockSize, kMaxBlockSize);
  blocks_.push_back(NewBlock(size, size));
  if (!blocks_.back()) throw std::bad_alloc();
  next_ = reinterpret_cast<std::byte*>(blocks_.back().get());
  left_ = size;
  return Allocate(bytes, alignment);
}

}  // namespace yang
