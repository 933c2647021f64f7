#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace gnmitarget {

// An immutable text in one word, as leaf values hold them: up to 7 bytes in
// the word itself, longer ones in a block that copies share (counted, so any
// thread may copy and drop them). A device of a million interfaces holds tens
// of millions of values, mostly short numbers and names repeated across its
// config and state; a std::string would be four words and a copy each.
class Text {
 public:
  Text() = default;
  Text(std::string_view text);  // NOLINT(google-explicit-constructor): values are written as texts
  Text(const std::string& text) : Text(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
  Text(const char* text) : Text(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)
  Text(const Text& other) : word_(other.word_) { hold(); }
  Text(Text&& other) noexcept : word_(other.word_) { other.word_ = kEmpty; }
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text() { drop(); }

  std::string_view view() const {
    if (word_ & kInline) return {reinterpret_cast<const char*>(&word_) + 1, static_cast<size_t>((word_ & 0xFF) >> 1)};
    const char* block = reinterpret_cast<const char*>(word_);
    return {block + kHeader, *reinterpret_cast<const uint32_t*>(block + sizeof(uint32_t))};
  }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  std::string str() const { return std::string(view()); }
  friend bool operator==(const Text& a, const Text& b) { return a.word_ == b.word_ || a.view() == b.view(); }

 private:
  static_assert(std::endian::native == std::endian::little, "inline texts start at the word's low byte");
  // Inline: the low bit set, the length in bits 1 to 3 of the low byte, the
  // bytes above it. Otherwise the address of a block: a 32-bit count of its
  // holders, its 32-bit length, then the bytes.
  static constexpr uintptr_t kInline = 1;
  static constexpr uintptr_t kEmpty = kInline;
  static constexpr size_t kInlineBytes = sizeof(uintptr_t) - 1;
  static constexpr size_t kHeader = 2 * sizeof(uint32_t);

  void hold() const;
  void drop();

  uintptr_t word_ = kEmpty;
};

}  // namespace gnmitarget
