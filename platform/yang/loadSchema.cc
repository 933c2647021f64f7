// The start-up reader of schema documents: inflate, then one pass over the JSON
// text that checks it (RFC 8259, UTF-8 included) and builds nodes and types as
// it goes, with no DOM in between. Escapes are undone in place, since a text
// never grows by unescaping; the texts the tree keeps are then copied into its
// arena next to the nodes, so the inflated text, two thirds of which the tree
// does not keep (member names, punctuation, repeated objects), is given back
// once the tree is built. The arena is sized from the document, so a cold load
// touches few fresh pages.

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/yang/internal/inflate.h"
#include "platform/yang/internal/schemaBuilder.h"

namespace yang {

namespace {

// Bytes behind the text, zeroed: a NUL stops every scan, strings are searched
// 16 bytes at a time, and objects read before are looked up by their first
// kWindow bytes.
constexpr size_t kPadding = 64;
constexpr size_t kWindow = 64;
constexpr size_t kShortWindow = 16;
static_assert(kWindow <= kPadding && kWindow % 8 == 0 && kShortWindow % 8 == 0);

// The catalogue's tree and its texts take a little more than its JSON text's
// size; a block of five fourths of it holds them, and pages they leave
// untouched cost nothing.
size_t arenaBytesFor(size_t textSize) { return textSize / 4 * 5 + 4096; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A JSON number, classified the way the DOM reader's parser does.
struct ScannedNumber {
  enum Kind { kUnsigned, kOther } kind = kOther;
  uint64_t value = 0;
};

class Scanner {
 public:
  explicit Scanner(Inflated text)
      : p_(text.bytes.get()),
        begin_(p_),
        end_(p_ + text.size),
        text_(std::move(text.bytes)),
        b_(arenaBytesFor(text.size)) {}

  // Reads the text, and frees it before the tree is indexed.
  base::Result<std::shared_ptr<SchemaTree>> Read();

 private:
  // ---- JSON primitives ----
  base::Error syntax(std::string_view what) const {
    return b_.Fail("malformed JSON at byte " + std::to_string(p_ - begin_) + ": " + std::string(what));
  }
  // Compact documents have no white space: one comparison rules it out.
  void skipSpace() {
    while (static_cast<unsigned char>(*p_) <= ' ' && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool isNull() const { return std::memcmp(p_, "null", 4) == 0; }
  base::Error literal(std::string_view word);
  base::Error string(std::string_view& out);
  [[gnu::noinline]] base::Error stringTail(std::string_view& out, char* start, char* at);
  base::Error unescape(char* out, std::string_view& text, const char* start);
  base::Error utf8();
  base::Error number(ScannedNumber& out);
  base::Error skipValue();
  base::Error enter();
  // Calls each(key) for every member, with p_ at the member's value; each
  // must read the value.
  template <typename Each>
  base::Error object(Each each);
  template <typename Each>
  base::Error array(Each each);
  // object() for the objects the loader reads: dispatches each member by its
  // index in names, skips unknown ones and refuses repeated ones. present is
  // false for null; anything else but an object fails as "what is not an object".
  template <size_t N, typename Each>
  base::Error members(std::string_view what, const std::string_view (&names)[N], bool& present, Each each);
  // array() that reads null as an empty list and fails on anything else but an array.
  template <typename Each>
  base::Error elements(std::string_view member, Each each);

  // ---- member readers; null reads as absent and leaves out unchanged ----
  // A text the tree keeps, copied into the arena.
  base::Error text(std::string_view member, std::string_view& out);
  // A text read only while loading, as a view into the document.
  base::Error view(std::string_view member, std::string_view& out);
  base::Error boolean(std::string_view member, bool& out);
  base::Error uint(std::string_view member, uint64_t max, uint64_t& out);
  template <typename Out>
  base::Error small(std::string_view member, uint64_t max, Out& out) {
    uint64_t n = static_cast<uint64_t>(out);
    if (auto error = uint(member, max, n)) return error;
    out = static_cast<Out>(n);
    return {};
  }

  // ---- schema objects ----
  base::Error node(SchemaNode& node, int depth, bool augment);
  base::Error dir(SchemaNode& node, int depth, bool augment);
  base::Error augmented(SchemaNode& node, int depth);
  base::Result<const YangType*> type(int depth);
  base::Error intervals(std::string_view member, std::span<const Interval>& out);
  base::Error number(std::string_view member, Number& out);
  base::Error texts(std::string_view member, std::span<const std::string_view>& out);
  base::Error identityBase(const IdentityBase*& out);
  base::Error statement(std::string_view member, Statement& out);
  base::Error statements(std::string_view member, std::span<const Statement>& out);
  base::Error prefix(const NodePrefix*& out);
  base::Error listAttr(const ListAttributes*& out);
  base::Error annotation(const NodeAnnotation*& out);

  // An object whose text is byte for byte one read before in its place, and
  // that lies no deeper, reads the same: siblings repeat their module's
  // "Prefix", a quarter of the catalogue's text, and its 4,934 "Type" objects
  // hold a few hundred distinct texts. A text is found by the hash of its first
  // kWindow bytes, or of its first kShortWindow when it is shorter, after the
  // one read last is tried. (A node's members lie at
  // twice its depth plus one, so no deeper also means no deeper in nodes.)
  // Texts with escapes are not kept: unescaping rewrites them in place.
  template <typename Value>
  class Seen {
   public:
    struct Entry {
      std::string_view text;
      uint64_t hash = 0;  // of its first bytes, as many as its table's window
      size_t depth = 0;
      Value value{};
    };
    const Entry* Last() const { return last_; }
    // The entry whose text the left bytes at `at` begin with, and that may be
    // read at depth.
    const Entry* Find(const char* at, size_t left, size_t depth);
    // Keeps text unless it is shorter than kShortWindow.
    void Add(std::string_view text, size_t depth, Value value);

   private:
    // Entries found by the hash of their first window bytes.
    template <size_t window>
    struct Table {
      const Entry* Find(const char* at, size_t left, size_t depth) const;
      const Entry* Add(std::string_view text, size_t depth, Value value);
      void place(uint32_t entry);
      std::vector<Entry> entries;
      std::vector<uint32_t> slots;  // positions in entries + 1; 0 is free
    };
    Table<kWindow> long_;  // texts of kWindow bytes or more
    Table<kShortWindow> short_;  // the shorter ones
    const Entry* last_ = nullptr;  // valid until the next Add, which replaces it
  };
  template <typename Value, typename Reader>
  base::Error seen(Seen<Value>& seen, Value& out, Reader read);

  char* p_;
  const char* begin_;
  const char* end_;
  Block text_;
  size_t depth_ = 0;  // open JSON objects and arrays
  size_t unescaped_ = 0;  // strings with escapes so far
  Seen<const NodePrefix*> prefixes_;
  Seen<const YangType*> types_;
  SchemaBuilder b_;
};

// The hash of the first `window` bytes at text, which may run into the zeroed
// padding behind the document.
template <size_t window>
uint64_t windowHash(const char* text) {
  uint64_t hash = 0x9E3779B97F4A7C15ull;
  for (size_t at = 0; at < window; at += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, text + at, 8);
    hash = (hash ^ chunk) * 0xBF58476D1CE4E5B9ull;
  }
  return hash ^ hash >> 29;
}

template <typename Value>
template <size_t window>
auto Scanner::Seen<Value>::Table<window>::Find(const char* at, size_t left, size_t depth) const -> const Entry* {
  if (slots.empty() || left < window) return nullptr;
  const size_t mask = slots.size() - 1;
  const uint64_t hash = windowHash<window>(at);
  for (size_t slot = hash & mask; slots[slot] != 0; slot = (slot + 1) & mask) {
    const Entry& entry = entries[slots[slot] - 1];
    if (entry.hash == hash && depth <= entry.depth && entry.text.size() <= left &&
        std::memcmp(entry.text.data(), at, entry.text.size()) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

template <typename Value>
template <size_t window>
auto Scanner::Seen<Value>::Table<window>::Add(std::string_view text, size_t depth, Value value) -> const Entry* {
  entries.push_back({text, windowHash<window>(text.data()), depth, value});
  if (2 * entries.size() > slots.size()) {
    slots.assign(std::max<size_t>(64, 2 * slots.size()), 0);
    for (uint32_t i = 0; i < entries.size(); ++i) place(i);
  } else {
    place(static_cast<uint32_t>(entries.size() - 1));
  }
  return &entries.back();
}

template <typename Value>
template <size_t window>
void Scanner::Seen<Value>::Table<window>::place(uint32_t entry) {
  const size_t mask = slots.size() - 1;
  size_t slot = entries[entry].hash & mask;
  while (slots[slot] != 0) slot = (slot + 1) & mask;
  slots[slot] = entry + 1;
}

template <typename Value>
auto Scanner::Seen<Value>::Find(const char* at, size_t left, size_t depth) -> const Entry* {
  const Entry* entry = long_.Find(at, left, depth);
  if (entry == nullptr) entry = short_.Find(at, left, depth);
  if (entry != nullptr) last_ = entry;
  return entry;
}

template <typename Value>
void Scanner::Seen<Value>::Add(std::string_view text, size_t depth, Value value) {
  if (text.size() >= kWindow) {
    last_ = long_.Add(text, depth, value);
  } else if (text.size() >= kShortWindow) {
    last_ = short_.Add(text, depth, value);
  } else {
    last_ = nullptr;
  }
}

template <typename Value, typename Reader>
base::Error Scanner::seen(Seen<Value>& seen, Value& out, Reader read) {
  if (*p_ != '{') return read();
  const size_t left = static_cast<size_t>(end_ - p_);
  if (const auto* last = seen.Last(); last != nullptr && depth_ <= last->depth && left >= last->text.size() &&
                                      std::memcmp(p_, last->text.data(), last->text.size()) == 0) {
    p_ += last->text.size();
    out = last->value;
    return {};
  }
  if (const auto* entry = seen.Find(p_, left, depth_)) {
    p_ += entry->text.size();
    out = entry->value;
    return {};
  }
  const char* const start = p_;
  const size_t escapes = unescaped_;
  if (auto error = read()) return error;
  if (unescaped_ == escapes) seen.Add({start, static_cast<size_t>(p_ - start)}, depth_, out);
  return {};
}

base::Error Scanner::enter() {
  if (++depth_ > static_cast<size_t>(kMaxSchemaJsonDepth)) return syntax("objects and arrays nest too deep");
  ++p_;
  skipSpace();
  return {};
}

base::Error Scanner::literal(std::string_view word) {
  if (std::memcmp(p_, word.data(), word.size()) != 0) return syntax("not a JSON value");
  p_ += word.size();
  return {};
}

// One UTF-8 sequence of two to four bytes at p_ (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF).
base::Error Scanner::utf8() {
  const auto* s = reinterpret_cast<const unsigned char*>(p_);
  auto cont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  size_t length = 0;
  if (s[0] >= 0xC2 && s[0] <= 0xDF) {
    length = 2;
  } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
    const unsigned char low = s[0] == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = s[0] == 0xED ? 0x9F : 0xBF;
    if (s[1] >= low && s[1] <= high) length = 3;
  } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
    const unsigned char low = s[0] == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = s[0] == 0xF4 ? 0x8F : 0xBF;
    if (s[1] >= low && s[1] <= high) length = 4;
  }
  for (size_t i = 1; i < length; ++i) {
    if (!cont(s[i])) length = 0;
  }
  if (length == 0) return syntax("the text is not valid UTF-8");
  p_ += length;
  return {};
}

// The first quote, backslash, control or non-ASCII byte from at.
char* special(char* at) {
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
base::Error Scanner::string(std::string_view& out) {
  char* const start = p_ + 1;
  char* const at = special(start);
  if (*at == '"') [[likely]] {
    out = {start, static_cast<size_t>(at - start)};
    p_ = at + 1;
    return {};
  }
  return stringTail(out, start, at);
}

base::Error Scanner::stringTail(std::string_view& out, char* start, char* at) {
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (c == '"') {
      out = {start, static_cast<size_t>(at - start)};
      p_ = at + 1;
      return {};
    }
    p_ = at;
    if (c == '\\') {
      ++unescaped_;
      return unescape(p_, out, start);
    }
    if (c < 0x20) return syntax(p_ == end_ ? "a string does not end" : "a control character in a string");
    if (auto error = utf8()) return error;
    at = special(p_);
  }
}

// The rest of a string from its first backslash at out, each escape written
// over in place.
base::Error Scanner::unescape(char* out, std::string_view& text, const char* start) {
  auto hex4 = [&](const char* at, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = at[i];
      uint32_t digit = 0;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return false;
      value = value << 4 | digit;
    }
    return true;
  };
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      text = {start, static_cast<size_t>(out - start)};
      ++p_;
      return {};
    }
    if (c < 0x20) return syntax(p_ == end_ ? "a string does not end" : "a control character in a string");
    if (c >= 0x80) {
      const char* from = p_;
      if (auto error = utf8()) return error;
      while (from < p_) *out++ = *from++;
      continue;
    }
    if (c != '\\') {
      *out++ = *p_++;
      continue;
    }
    static constexpr std::string_view kSimple = "\"\\/bfnrt";
    static constexpr std::string_view kMeaning = "\"\\/\b\f\n\r\t";
    const char kind = p_[1];
    if (const size_t at = kSimple.find(kind); kind != '\0' && at != std::string_view::npos) {
      *out++ = kMeaning[at];
      p_ += 2;
      continue;
    }
    uint32_t code = 0;
    if (kind != 'u' || !hex4(p_ + 2, code)) return syntax("a bad escape in a string");
    p_ += 6;
    if (code >= 0xDC00 && code <= 0xDFFF) return syntax("a lone surrogate in a string");
    if (code >= 0xD800 && code <= 0xDBFF) {
      uint32_t low = 0;
      if (p_[0] != '\\' || p_[1] != 'u' || !hex4(p_ + 2, low) || low < 0xDC00 || low > 0xDFFF) {
        return syntax("a lone surrogate in a string");
      }
      p_ += 6;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code < 0x80) {
      *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
      *out++ = static_cast<char>(0xC0 | code >> 6);
      *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out++ = static_cast<char>(0xE0 | code >> 12);
      *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
      *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | code >> 18);
      *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
      *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
      *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
  }
}

// A number: integers that fit 64 bits unsigned (and -0) read as unsigned, other
// integers down to -2^63 and finite doubles as other; anything else fails, as
// it does for the DOM reader.
base::Error Scanner::number(ScannedNumber& out) {
  const char* const start = p_;
  const bool negative = *p_ == '-';
  if (negative) ++p_;
  if (!isDigit(*p_)) return syntax("a bad number");
  const char* const digits = p_;
  uint64_t magnitude = 0;  // modulo 2^64; overflow is decided from the digits
  if (*p_ == '0') {
    ++p_;
  } else {
    while (isDigit(*p_)) {
      magnitude = magnitude * 10 + static_cast<uint64_t>(*p_ - '0');
      ++p_;
    }
  }
  const size_t integerDigits = static_cast<size_t>(p_ - digits);
  static constexpr std::string_view kLargest = "18446744073709551615";  // 2^64 - 1
  const bool overflow = integerDigits > kLargest.size() ||
                        (integerDigits == kLargest.size() && std::memcmp(digits, kLargest.data(), kLargest.size()) > 0);
  size_t leadingZeros = 0;  // of the fraction, when the integer part is 0
  bool fraction = false;
  bool exponent = false;
  int64_t exponentValue = 0;
  if (*p_ == '.') {
    fraction = true;
    ++p_;
    if (!isDigit(*p_)) return syntax("a bad number");
    const char* const fractionStart = p_;
    while (*p_ == '0') ++p_;
    leadingZeros = static_cast<size_t>(p_ - fractionStart);
    while (isDigit(*p_)) ++p_;
  }
  if (*p_ == 'e' || *p_ == 'E') {
    exponent = true;
    ++p_;
    const bool down = *p_ == '-';
    if (*p_ == '+' || *p_ == '-') ++p_;
    if (!isDigit(*p_)) return syntax("a bad number");
    while (isDigit(*p_)) {
      if (exponentValue < 1'000'000'000) exponentValue = exponentValue * 10 + (*p_ - '0');
      ++p_;
    }
    if (down) exponentValue = -exponentValue;
  }
  if (!fraction && !exponent) {
    if (overflow || (negative && magnitude > (uint64_t{1} << 63))) return syntax("a number out of range");
    out.kind = !negative || magnitude == 0 ? ScannedNumber::kUnsigned : ScannedNumber::kOther;
    out.value = out.kind == ScannedNumber::kUnsigned ? magnitude : 0;
    return {};
  }
  double value = 0;
  const auto [end, code] = std::from_chars(start, p_, value);
  if (end != p_) return syntax("a bad number");
  // Out of range is an error only when too large; too small reads as zero.
  const bool zeroInteger = integerDigits == 1 && *digits == '0';
  const int64_t magnitudeOrder = exponentValue + (zeroInteger ? -static_cast<int64_t>(leadingZeros)
                                                              : static_cast<int64_t>(integerDigits));
  if (code == std::errc::result_out_of_range && magnitudeOrder > 0) return syntax("a number out of range");
  out.kind = ScannedNumber::kOther;
  return {};
}

base::Error Scanner::skipValue() {
  switch (*p_) {
    case '{':
      return object([&](std::string_view) { return skipValue(); });
    case '[':
      return array([&] { return skipValue(); });
    case '"': {
      std::string_view ignored;
      return string(ignored);
    }
    case 't':
      return literal("true");
    case 'f':
      return literal("false");
    case 'n':
      return literal("null");
    default: {
      ScannedNumber ignored;
      return number(ignored);
    }
  }
}

template <typename Each>
base::Error Scanner::object(Each each) {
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
base::Error Scanner::array(Each each) {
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

template <size_t N, typename Each>
base::Error Scanner::members(std::string_view what, const std::string_view (&names)[N], bool& present, Each each) {
  present = false;
  if (*p_ == 'n' && isNull()) return literal("null");
  if (*p_ != '{') return b_.KindFail(what, "an object");
  present = true;
  SchemaBuilder::Members seen(b_);
  return object([&](std::string_view key) -> base::Error {
    const int index = MemberIndex(names, key);
    if (auto error = seen.Add(index, key)) return error;
    if (index < 0) return skipValue();
    return each(index);
  });
}

template <typename Each>
base::Error Scanner::elements(std::string_view member, Each each) {
  if (*p_ == 'n' && isNull()) return literal("null");
  if (*p_ != '[') return b_.KindFail(member, "an array");
  return array(each);
}

base::Error Scanner::view(std::string_view member, std::string_view& out) {
  if (*p_ == '"') return string(out);
  if (*p_ == 'n' && isNull()) return literal("null");
  return b_.KindFail(member, "a string");
}

base::Error Scanner::text(std::string_view member, std::string_view& out) {
  if (*p_ != '"') return view(member, out);
  if (auto error = string(out)) return error;
  out = b_.arena().Copy(out);
  return {};
}

base::Error Scanner::boolean(std::string_view member, bool& out) {
  if (*p_ == 't' && std::memcmp(p_, "true", 4) == 0) {
    out = true;
    return literal("true");
  }
  if (*p_ == 'f' && std::memcmp(p_, "false", 5) == 0) {
    out = false;
    return literal("false");
  }
  if (*p_ == 'n' && isNull()) return literal("null");
  return b_.KindFail(member, "a boolean");
}

base::Error Scanner::uint(std::string_view member, uint64_t max, uint64_t& out) {
  if (*p_ == 'n' && isNull()) return literal("null");
  if (*p_ != '-' && !isDigit(*p_)) return b_.KindFail(member, "a non-negative integer");
  ScannedNumber number;
  if (auto error = this->number(number)) return error;
  if (number.kind != ScannedNumber::kUnsigned) return b_.KindFail(member, "a non-negative integer");
  if (auto error = b_.CheckNumber(member, number.value, max)) return error;
  out = number.value;
  return {};
}

base::Error Scanner::node(SchemaNode& node, int depth, bool augment) {
  if (depth > kMaxSchemaDepth) return b_.DepthFail("nodes");
  if (*p_ == 'n' && isNull()) return b_.Fail("the node is null");
  bool present = false;
  auto error = members("node", kNodeMembers, present, [&](int index) -> base::Error {
    switch (static_cast<NodeMember>(index)) {
      case NodeMember::kName: return text("Name", node.Name);
      case NodeMember::kKind: return small("Kind", kMaxNodeKind, node.Kind);
      case NodeMember::kConfig: return small("Config", kMaxTriState, node.Config);
      case NodeMember::kMandatory: return small("Mandatory", kMaxTriState, node.Mandatory);
      case NodeMember::kDefault: return text("Default", b_.Extras(node).Default);
      case NodeMember::kPrefix: return prefix(node.Prefix);
      case NodeMember::kDescription: return text("Description", b_.Extras(node).Description);
      case NodeMember::kDir: return dir(node, depth, augment);
      case NodeMember::kKey: return text("Key", node.Key);
      case NodeMember::kListAttr: return listAttr(node.ListAttr);
      case NodeMember::kExts: return statements("Exts", b_.Extras(node).Exts);
      case NodeMember::kAugmented: return augmented(node, depth);
      case NodeMember::kAnnotation: return annotation(node.Annotation);
      case NodeMember::kType:
        return seen(types_, node.Type, [&]() -> base::Error {
          auto type = this->type(depth);
          if (!type.ok()) return type.error();
          node.Type = *type;
          return {};
        });
    }
    return {};
  });
  if (error) return error;
  if (node.Name.empty()) return b_.Fail("the node has no \"Name\"");
  if (!augment) b_.AddRecord(node);
  return {};
}

base::Error Scanner::dir(SchemaNode& node, int depth, bool augment) {
  if (*p_ == 'n' && isNull()) return literal("null");
  if (*p_ != '{') return b_.KindFail("Dir", "an object");
  const size_t mark = b_.nodes.size();
  auto error = object([&](std::string_view key) -> base::Error {
    SchemaNode* child = b_.NewNode(&node);
    b_.Enter(key);
    if (auto e = this->node(*child, depth + 1, augment)) return e;
    if (child->Name != key) return b_.Fail("the node is filed under another name in its parent's \"Dir\"");
    b_.Leave();
    b_.nodes.push_back(child);
    return {};
  });
  if (error) return error;
  error = b_.SetChildren(node, std::span<const SchemaNode* const>(b_.nodes).subspan(mark));
  b_.nodes.resize(mark);
  return error;
}

base::Error Scanner::augmented(SchemaNode& node, int depth) {
  const size_t mark = b_.nodes.size();
  auto error = elements("Augmented", [&]() -> base::Error {
    SchemaNode* entry = b_.NewNode(&node);
    if (auto e = this->node(*entry, depth + 1, true)) return e;
    b_.nodes.push_back(entry);
    return {};
  });
  if (error) return error;
  b_.Extras(node).Augmented = b_.arena().Copy(std::span<const SchemaNode* const>(b_.nodes).subspan(mark));
  b_.nodes.resize(mark);
  return {};
}

base::Result<const YangType*> Scanner::type(int depth) {
  if (depth > kMaxSchemaDepth) return b_.DepthFail("types");
  if (*p_ == 'n' && isNull()) {
    if (auto error = literal("null")) return error;
    return static_cast<const YangType*>(nullptr);
  }
  const Arena::Mark start = b_.arena().Position();
  YangType* type = b_.NewType();
  bool present = false;
  auto error = members("Type", kTypeMembers, present, [&](int index) -> base::Error {
    switch (static_cast<TypeMember>(index)) {
      case TypeMember::kName: return text("Name", type->Name);
      case TypeMember::kKind: return small("Kind", kMaxTypeKind, type->Kind);
      case TypeMember::kRange: return intervals("Range", type->Range);
      case TypeMember::kLength: return intervals("Length", type->Length);
      case TypeMember::kFractionDigits: return small("FractionDigits", kMaxFractionDigits, type->FractionDigits);
      case TypeMember::kUnits: return text("Units", type->Units);
      case TypeMember::kPath: return text("Path", type->Path);
      case TypeMember::kPattern: return texts("Pattern", type->Pattern);
      case TypeMember::kPOSIXPattern: return texts("POSIXPattern", type->POSIXPattern);
      case TypeMember::kIdentityBase: return identityBase(type->IdentityBase);
      case TypeMember::kDefault: return text("Default", type->Default);
      case TypeMember::kType: {
        const size_t mark = b_.types.size();
        auto e = elements("Type", [&]() -> base::Error {
          auto memberType = this->type(depth + 1);
          if (!memberType.ok()) return memberType.error();
          if (*memberType != nullptr) b_.types.push_back(*memberType);
          return {};
        });
        if (e) return e;
        type->Type = b_.arena().Copy(std::span<const YangType* const>(b_.types).subspan(mark));
        b_.types.resize(mark);
        return {};
      }
    }
    return {};
  });
  if (error) return error;
  return b_.ShareType(type, start);
}

base::Error Scanner::number(std::string_view member, Number& out) {
  bool present = false;
  return members(member, kNumberMembers, present, [&](int index) -> base::Error {
    switch (static_cast<NumberMember>(index)) {
      case NumberMember::kKind: return small("Kind", kMaxNumberKind, out.Kind);
      case NumberMember::kValue: return uint("Value", UINT64_MAX, out.Value);
      case NumberMember::kFractionDigits: return small("FractionDigits", kMaxFractionDigits, out.FractionDigits);
    }
    return {};
  });
}

base::Error Scanner::intervals(std::string_view member, std::span<const Interval>& out) {
  if (*p_ == 'n' && isNull()) return literal("null");
  b_.intervals.clear();
  auto error = elements(member, [&]() -> base::Error {
    Interval interval;
    bool present = false;
    auto e = members(member, kIntervalMembers, present, [&](int index) {
      return number(kIntervalMembers[index],
                    static_cast<IntervalMember>(index) == IntervalMember::kMin ? interval.Min : interval.Max);
    });
    if (e) return e;
    if (present) b_.intervals.push_back(interval);
    return {};
  });
  if (error) return error;
  out = b_.arena().Copy(std::span<const Interval>(b_.intervals));
  return {};
}

base::Error Scanner::texts(std::string_view member, std::span<const std::string_view>& out) {
  if (*p_ == 'n' && isNull()) return literal("null");
  b_.texts.clear();
  auto error = elements(member, [&]() -> base::Error {
    std::string_view item;
    if (auto e = text(member, item)) return e;
    b_.texts.push_back(item);
    return {};
  });
  if (error) return error;
  out = b_.arena().Copy(std::span<const std::string_view>(b_.texts));
  return {};
}

base::Error Scanner::identityBase(const IdentityBase*& out) {
  IdentityBase* base = b_.arena().New<IdentityBase>();
  bool present = false;
  auto error = members("IdentityBase", kIdentityBaseMembers, present, [&](int index) {
    if (static_cast<IdentityBaseMember>(index) == IdentityBaseMember::kName) return text("Name", base->Name);
    const bool listed = !(*p_ == 'n' && isNull());
    b_.identities.clear();
    auto e = elements("Values", [&]() -> base::Error {
      Identity identity;
      bool isObject = false;
      auto f = members("Values", kNamedMembers, isObject, [&](int) { return text("Name", identity.Name); });
      if (f) return f;
      if (isObject) b_.identities.push_back(identity);
      return {};
    });
    if (e) return e;
    if (listed) base->Values = b_.arena().Copy(std::span<const Identity>(b_.identities));
    return base::Error();
  });
  if (error) return error;
  if (present) out = base;
  return {};
}

base::Error Scanner::statement(std::string_view member, Statement& out) {
  bool present = false;
  return members(member, kStatementMembers, present, [&](int index) -> base::Error {
    switch (static_cast<StatementMember>(index)) {
      case StatementMember::kKeyword: return text("Keyword", out.Keyword);
      case StatementMember::kHasArgument: return boolean("HasArgument", out.HasArgument);
      case StatementMember::kArgument: return text("Argument", out.Argument);
    }
    return {};
  });
}

base::Error Scanner::statements(std::string_view member, std::span<const Statement>& out) {
  if (*p_ == 'n' && isNull()) return literal("null");
  b_.statements.clear();
  auto error = elements(member, [&]() -> base::Error {
    Statement item;
    if (auto e = statement(member, item)) return e;
    b_.statements.push_back(item);
    return {};
  });
  if (error) return error;
  out = b_.arena().Copy(std::span<const Statement>(b_.statements));
  return {};
}

base::Error Scanner::prefix(const NodePrefix*& out) {
  return seen(prefixes_, out, [&] {
    NodePrefix* prefix = b_.arena().New<NodePrefix>();
    bool present = false;
    auto error = members("Prefix", kPrefixMembers, present, [&](int index) {
      if (static_cast<PrefixMember>(index) == PrefixMember::kName) return text("Name", prefix->Name);
      return statement("Source", prefix->Source);
    });
    if (!error && present) out = prefix;
    return error;
  });
}

base::Error Scanner::listAttr(const ListAttributes*& out) {
  ListAttributes* attributes = b_.arena().New<ListAttributes>();
  bool present = false;
  auto error = members("ListAttr", kListAttrMembers, present, [&](int index) -> base::Error {
    switch (static_cast<ListAttrMember>(index)) {
      case ListAttrMember::kMinElements: return uint("MinElements", UINT64_MAX, attributes->MinElements);
      case ListAttrMember::kMaxElements: return uint("MaxElements", UINT64_MAX, attributes->MaxElements);
      case ListAttrMember::kOrderedBy: {
        std::string_view name;
        bool isObject = false;
        auto e = members("OrderedBy", kNamedMembers, isObject, [&](int) { return view("Name", name); });
        if (e) return e;
        if (isObject) attributes->OrderedByUser = name == "user";
        return {};
      }
    }
    return {};
  });
  if (error) return error;
  if (present) out = attributes;
  return {};
}

base::Error Scanner::annotation(const NodeAnnotation*& out) {
  NodeAnnotation* annotation = b_.arena().New<NodeAnnotation>();
  bool present = false;
  auto error = members("Annotation", kAnnotationMembers, present, [&](int index) -> base::Error {
    switch (static_cast<AnnotationMember>(index)) {
      case AnnotationMember::kSchemapath: return text("schemapath", annotation->schemapath);
      case AnnotationMember::kStructname: return text("structname", annotation->structname);
      case AnnotationMember::kIsFakeRoot: return boolean("isFakeRoot", annotation->isFakeRoot);
    }
    return {};
  });
  if (!error && present) out = annotation;
  return error;
}

base::Result<std::shared_ptr<SchemaTree>> Scanner::Read() {
  skipSpace();
  if (p_ == end_) return syntax("no JSON text");
  SchemaNode* root = b_.NewNode(nullptr);
  if (auto error = node(*root, 0, false)) return error;
  skipSpace();
  if (p_ != end_) return syntax("more text after the root node");
  text_.reset();
  return b_.Finish(root);
}

}  // namespace

base::Result<std::shared_ptr<SchemaTree>> LoadSchema(std::string_view gzipBytes) {
  auto text = Inflate(gzipBytes, kPadding);
  if (!text.ok()) return text.error();
  std::memset(text->bytes.get() + text->size, 0, text->capacity - text->size);
  Scanner scanner(std::move(*text));
  return scanner.Read();
}

}  // namespace yang
