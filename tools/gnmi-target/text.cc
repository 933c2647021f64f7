/*
 * Creates, shares and frees the one-word texts that leaf values hold. The word's low bit tells the
 * two forms apart, and only the block form is counted: hold adds a holder, and drop removes one
 * and frees the block with the last.
 */
#include "tools/gnmi-target/text.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace gnmitarget {

namespace {

std::atomic_ref<uint32_t> holders(uintptr_t block) { return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(block)); }

}  // namespace

Text::Text(std::string_view text) {
  if (text.size() <= kInlineBytes) {
    // For "eth" the low byte is 1 | 3 << 1 = 7, and view() gets the length back as 7 >> 1 = 3.
    word_ = kInline | text.size() << 1;
    std::memcpy(reinterpret_cast<char*>(&word_) + 1, text.data(), text.size());
    return;
  }
  // malloc's alignment leaves the address's low bit clear, so it cannot be taken for an inline
  // text.
  char* block = static_cast<char*>(std::malloc(kHeader + text.size()));
  if (block == nullptr) throw std::bad_alloc();
  const uint32_t one = 1, size = static_cast<uint32_t>(text.size());
  std::memcpy(block, &one, sizeof one);
  std::memcpy(block + sizeof one, &size, sizeof size);
  std::memcpy(block + kHeader, text.data(), text.size());
  word_ = reinterpret_cast<uintptr_t>(block);
}

Text& Text::operator=(const Text& other) {
  // Holding before dropping keeps the block alive when both sides share it, as in self-assignment.
  other.hold();
  drop();
  word_ = other.word_;
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    drop();
    word_ = other.word_;
    other.word_ = kEmpty;
  }
  return *this;
}

void Text::hold() const {
  if (!(word_ & kInline)) holders(word_).fetch_add(1, std::memory_order_relaxed);
}

void Text::drop() {
  if (!(word_ & kInline) && holders(word_).fetch_sub(1, std::memory_order_acq_rel) == 1) {
    std::free(reinterpret_cast<void*>(word_));
  }
  word_ = kEmpty;
}

}  // namespace gnmitarget
