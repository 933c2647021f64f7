#pragma once

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace yang {

// The text being written. Encoding is a stream of short pieces, so the buffer
// is grown ahead and written through a raw pointer rather than one
// std::string::append per piece; realloc grows it without the zero fill and
// copies of std::string::resize, and the text is copied out once at the end.
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { std::free(begin_); }

  void put(char c) {
    reserve(1);
    *pos_++ = c;
  }
  void put(std::string_view s) {
    reserve(s.size());
    std::memcpy(pos_, s.data(), s.size());
    pos_ += s.size();
  }
  void fill(size_t count, char c) {
    reserve(count);
    std::memset(pos_, c, count);
    pos_ += count;
  }
  template <typename Integer>
  void number(Integer value) {
    reserve(24);
    pos_ = std::to_chars(pos_, pos_ + 24, value).ptr;
  }
  std::string text() const { return std::string(begin_, pos_); }
  size_t size() const { return static_cast<size_t>(pos_ - begin_); }

 private:
  void reserve(size_t count) {
    if (static_cast<size_t>(end_ - pos_) < count) grow(count);
  }
  void grow(size_t count) {
    const size_t used = static_cast<size_t>(pos_ - begin_);
    const size_t capacity = std::max({2 * static_cast<size_t>(end_ - begin_), used + count, size_t{4096}});
    char* grown = static_cast<char*>(std::realloc(begin_, capacity));
    if (grown == nullptr) throw std::bad_alloc();
    begin_ = grown;
    pos_ = grown + used;
    end_ = grown + capacity;
  }

  char* begin_ = nullptr;
  char* pos_ = nullptr;
  char* end_ = nullptr;
};

// Writes s as a JSON string (base::WriteJsonString), with the short escapes
// \b and \f.
void AppendJsonString(Output& out, std::string_view s);

}  // namespace yang
