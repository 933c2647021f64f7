// The start-up reader of schema documents: inflate, then one pass over the JSON
// text that checks it and builds nodes and types as it goes, with no DOM in
// between. The texts the tree keeps are copied into its arena next to the
// nodes, so the inflated text, two thirds of which the tree does not keep
// (member names, punctuation, repeated objects), is given back once the tree is
// built. The arena is sized from the document, so a cold load touches few
// fresh pages.

#include <cstring>
#include <type_traits>

#include "platform/yang/internal/inflate.h"
#include "platform/yang/internal/jsonTokenizer.h"
#include "platform/yang/internal/schemaBuilder.h"
#include "platform/yang/internal/schemaReader.h"
#include "platform/yang/internal/seenTexts.h"

namespace yang {

namespace {

// Objects read before are looked up by their first kWindow bytes, which may run
// into the padding.
static_assert(kWindow <= kPadding);

// The catalogue's tree and its texts take a little more than its JSON text's
// size; a block of five fourths of it holds them, and pages they leave
// untouched cost nothing.
size_t arenaBytesFor(size_t textSize) { return textSize / 4 * 5 + 4096; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The Source of SchemaReader over the text, with p_ at the value being read.
class Scanner final : public JsonTokenizer {
 public:
  Scanner(const Inflated& text, SchemaBuilder& builder)
      : JsonTokenizer(text.bytes.get(), text.size, static_cast<size_t>(kMaxSchemaJsonDepth)), b_(builder) {}

  // The root node, the whole text read.
  base::Result<const SchemaNode*> Read();

  bool null() const { return *p_ == 'n' && isNull(); }
  base::Error skipNull() { return literal("null"); }
  template <size_t N, typename Each>
  base::Error members(std::string_view what, const std::string_view (&names)[N], bool& present, Each each);
  template <typename Each>
  base::Error elements(std::string_view member, Each each);
  template <typename Each>
  base::Error entries(std::string_view member, Each each);
  base::Error text(std::string_view member, std::string_view& out);
  base::Error view(std::string_view member, std::string_view& out);
  base::Error boolean(std::string_view member, bool& out);
  base::Error uint(std::string_view member, uint64_t max, uint64_t& out);
  template <typename Value, typename Reader>
  base::Error reuse(Value& out, Reader read);

 private:
  base::Error fail(std::string detail) const override { return b_.Fail(detail); }
  template <typename Value, typename Reader>
  base::Error seen(SeenTexts<Value>& seen, Value& out, Reader read);

  SchemaBuilder& b_;
  SeenTexts<const NodePrefix*> prefixes_;
  SeenTexts<const YangType*> types_;
};

template <typename Value, typename Reader>
base::Error Scanner::reuse(Value& out, Reader read) {
  if constexpr (std::is_same_v<Value, const YangType*>) {
    return seen(types_, out, read);
  } else {
    return seen(prefixes_, out, read);
  }
}

template <typename Value, typename Reader>
base::Error Scanner::seen(SeenTexts<Value>& seen, Value& out, Reader read) {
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

template <size_t N, typename Each>
base::Error Scanner::members(std::string_view what, const std::string_view (&names)[N], bool& present, Each each) {
  present = false;
  if (null()) return skipNull();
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
  if (null()) return skipNull();
  if (*p_ != '[') return b_.KindFail(member, "an array");
  return array(each);
}

template <typename Each>
base::Error Scanner::entries(std::string_view member, Each each) {
  if (null()) return skipNull();
  if (*p_ != '{') return b_.KindFail(member, "an object");
  return object(each);
}

base::Error Scanner::view(std::string_view member, std::string_view& out) {
  if (*p_ == '"') return string(out);
  if (null()) return skipNull();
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
  if (null()) return skipNull();
  return b_.KindFail(member, "a boolean");
}

base::Error Scanner::uint(std::string_view member, uint64_t max, uint64_t& out) {
  if (null()) return skipNull();
  if (*p_ != '-' && !isDigit(*p_)) return b_.KindFail(member, "a non-negative integer");
  ScannedNumber number;
  if (auto error = this->number(number)) return error;
  if (number.kind != ScannedNumber::kUnsigned) return b_.KindFail(member, "a non-negative integer");
  if (auto error = b_.CheckNumber(member, number.value, max)) return error;
  out = number.value;
  return {};
}

base::Result<const SchemaNode*> Scanner::Read() {
  skipSpace();
  if (p_ == end_) return syntax("no JSON text");
  auto root = SchemaReader<Scanner>(*this, b_).Root();
  if (!root.ok()) return root;
  skipSpace();
  if (p_ != end_) return syntax("more text after the root node");
  return root;
}

}  // namespace

base::Result<std::shared_ptr<SchemaTree>> LoadSchema(std::string_view gzipBytes) {
  auto text = Inflate(gzipBytes, kPadding);
  if (!text.ok()) return text.error();
  std::memset(text->bytes.get() + text->size, 0, text->capacity - text->size);
  SchemaBuilder builder(arenaBytesFor(text->size));
  base::Result<const SchemaNode*> root = Scanner(*text, builder).Read();
  if (!root.ok()) return root.error();
  // The text goes before the tree is indexed.
  text->bytes.reset();
  return builder.Finish(*root);
}

}  // namespace yang
