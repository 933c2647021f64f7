/*
 * Keeps a vector of owned node pointers in one malloc'd block, the two counts first and the items
 * after them, with a null block standing for no children; growth moves the items to a new block,
 * so iterators and references do not survive it.
 */
#include "tools/gnmi-target/nodeChildren.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "tools/gnmi-target/tree.h"

namespace gnmitarget {

NodeChildren& NodeChildren::operator=(NodeChildren&& other) noexcept {
  if (this != &other) {
    truncate(0);
    std::free(block_);
    block_ = std::exchange(other.block_, nullptr);
  }
  return *this;
}

NodeChildren::~NodeChildren() {
  truncate(0);
  std::free(block_);
}

void NodeChildren::reserve(size_t capacity) {
  if (capacity <= (block_ == nullptr ? 0 : block_->capacity)) return;
  auto* grown = static_cast<Block*>(std::malloc(sizeof(Block) + capacity * sizeof(Item)));
  if (grown == nullptr) throw std::bad_alloc();
  grown->size = static_cast<uint32_t>(size());
  grown->capacity = static_cast<uint32_t>(capacity);
  Item* to = reinterpret_cast<Item*>(grown + 1);
  for (size_t i = 0; i < size(); ++i) {
    ::new (to + i) Item(std::move(items()[i]));
    items()[i].~Item();
  }
  std::free(block_);
  block_ = grown;
}

void NodeChildren::push_back(Item node) {
  const size_t count = size();
  // Capacity grows 2, 4, 8, so repeated appends seldom reallocate.
  if (block_ == nullptr || count == block_->capacity) reserve(std::max<size_t>(2, 2 * count));
  ::new (items() + count) Item(std::move(node));
  ++block_->size;
}

void NodeChildren::pop_back() {
  items()[size() - 1].~Item();
  --block_->size;
}

void NodeChildren::truncate(size_t count) {
  while (size() > count) pop_back();
}

void NodeChildren::insert(const Item* at, Item node) {
  // Taken before push_back, which may free the block that at points into.
  const size_t index = static_cast<size_t>(at - items());
  push_back(std::move(node));
  // Inserting b at index 1 of [a, c] first gives [a, c, b], then the rotation gives [a, b, c].
  std::rotate(begin() + index, end() - 1, end());
}

}  // namespace gnmitarget
