#pragma once

// A JSON tokenizer (RFC 8259, UTF-8 included) over a text it may write: the
// schema reader walks the text with it in one pass, without a DOM. Escapes are
// undone in place, since a text never grows by unescaping, so every string
// comes back as a view into the text. The text must be followed by kPadding
// zeroed bytes: a NUL stops every scan, and strings are searched 16 bytes at a
// time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/base/result.h"

namespace yang {

inline constexpr size_t kPadding = 64;

// A JSON number, classified the way the DOM reader's parser does.
struct ScannedNumber {
  enum Kind { kUnsigned, kOther } kind = kOther;
  uint64_t value = 0;
};

class JsonTokenizer {
 public:
  // text: size bytes, then kPadding zeroed ones. maxDepth: how deep objects and
  // arrays may nest.
  JsonTokenizer(char* text, size_t size, size_t maxDepth)
      : p_(text), begin_(text), end_(text + size), maxDepth_(maxDepth) {}
  virtual ~JsonTokenizer() = default;

 protected:
  // How an error reads where the text is used; detail says what is wrong.
  virtual base::Error fail(std::string detail) const = 0;
  base::Error syntax(std::string_view what) const {
    return fail("malformed JSON at byte " + std::to_string(p_ - begin_) + ": " + std::string(what));
  }
  // Compact documents have no white space: one comparison rules it out.
  void skipSpace() {
    while (static_cast<unsigned char>(*p_) <= ' ' && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool isNull() const { return std::memcmp(p_, "null", 4) == 0; }
  base::Error literal(std::string_view word);
  base::Error string(std::string_view& out);
  base::Error number(ScannedNumber& out);
  base::Error skipValue();
  // Calls each(key) for every member, with p_ at the member's value; each
  // must read the value.
  template <typename Each>
  base::Error object(Each each);
  template <typename Each>
  base::Error array(Each each);

  char* p_;
  const char* begin_;
  const char* end_;
  size_t depth_ = 0;  // open JSON objects and arrays
  size_t unescaped_ = 0;  // strings with escapes so far

 private:
  base::Error enter();
  [[gnu::noinline]] base::Error stringTail(std::string_view& out, char* start, char* at);
  base::Error unescape(char* out, std::string_view& text, const char* start);
  base::Error utf8();

  size_t maxDepth_;
};

inline base::Error JsonTokenizer::enter() {
  if (++depth_ > maxDepth_) return syntax("objects and arrays nest too deep");
  ++p_;
  skipSpace();
  return {};
}

inline base::Error JsonTokenizer::literal(std::string_view word) {
  if (std::memcmp(p_, word.data(), word.size()) != 0) return syntax("not a JSON value");
  p_ += word.size();
  return {};
}

// The first quote, backslash, control or non-ASCII byte from at.
inline char* JsonSpecial(char* at) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  for (;;) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Non-ASCII bytes are negative, so below the blank too.
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                                     _mm_cmplt_epi8(chunk, space));
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0) return at + __builtin_ctz(mask);
    at += 16;
  }
#else
  while (*at != '"' && *at != '\\' && static_cast<unsigned char>(*at) >= 0x20 &&
         static_cast<unsigned char>(*at) < 0x80) {
    ++at;
  }
  return at;
#endif
}

// The string at p_ (its opening quote), as a view into the buffer. Most
// strings are plain ASCII; the rest go to stringTail, kept out of line so
// that the common case needs no stack frame.
inline base::Error JsonTokenizer::string(std::string_view& out) {
  char* const start = p_ + 1;
  char* const at = JsonSpecial(start);
  if (*at == '"') [[likely]] {
    out = {start, static_cast<size_t>(at - start)};
    p_ = at + 1;
    return {};
  }
  return stringTail(out, start, at);
}

template <typename Each>
base::Error JsonTokenizer::object(Each each) {
  if (auto error = enter()) return error;
  if (*p_ == '}') {
    ++p_;
    --depth_;
    return {};
  }
  for (;;) {
    if (*p_ != '"') return syntax("a member name was expected");
    std::string_view key;
    if (auto error = string(key)) return error;
    skipSpace();
    if (*p_ != ':') return syntax("':' was expected");
    ++p_;
    skipSpace();
    if (auto error = each(key)) return error;
    skipSpace();
    if (*p_ == ',') {
      ++p_;
      skipSpace();
      continue;
    }
    if (*p_ != '}') return syntax("',' or '}' was expected");
    ++p_;
    --depth_;
    return {};
  }
}

template <typename Each>
base::Error JsonTokenizer::array(Each each) {
  if (auto error = enter()) return error;
  if (*p_ == ']') {
    ++p_;
    --depth_;
    return {};
  }
  for (;;) {
    if (auto error = each()) return error;
    skipSpace();
    if (*p_ == ',') {
      ++p_;
      skipSpace();
      continue;
    }
    if (*p_ != ']') return syntax("',' or ']' was expected");
    ++p_;
    --depth_;
    return {};
  }
}

}  // namespace yang
