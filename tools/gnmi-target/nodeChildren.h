#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gnmitarget {

struct Node;

// The children of a tree node: the part of std::vector<std::unique_ptr<Node>>
// the tree uses, in one word instead of three. Most nodes of a device are
// leaves without any, and a device of a million interfaces has tens of
// millions of nodes.
class NodeChildren {
 public:
  using Item = std::unique_ptr<Node>;

  NodeChildren() = default;
  NodeChildren(NodeChildren&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  NodeChildren& operator=(NodeChildren&& other) noexcept;
  ~NodeChildren();

  size_t size() const { return block_ == nullptr ? 0 : block_->size; }
  bool empty() const { return size() == 0; }
  Item* begin() { return items(); }
  Item* end() { return items() + size(); }
  const Item* begin() const { return items(); }
  const Item* end() const { return items() + size(); }
  Item& operator[](size_t i) { return items()[i]; }
  const Item& operator[](size_t i) const { return items()[i]; }
  Item& front() { return items()[0]; }
  const Item& front() const { return items()[0]; }
  Item& back() { return items()[size() - 1]; }
  const Item& back() const { return items()[size() - 1]; }

  void reserve(size_t capacity);
  void push_back(Item node);
  void pop_back();
  // Keeps the first count children, count <= size().
  void truncate(size_t count);
  void insert(const Item* at, Item node);

 private:
  struct Block {
    uint32_t size = 0;
    uint32_t capacity = 0;
  };
  static_assert(alignof(Item) <= sizeof(Block), "the items follow the block's counts");
  Item* items() const { return block_ == nullptr ? nullptr : reinterpret_cast<Item*>(block_ + 1); }

  Block* block_ = nullptr;
};

}  // namespace gnmitarget
