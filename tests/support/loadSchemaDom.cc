// The reference reader of schema documents: simdjson's DOM parser first, then
// the schema reader's member dispatch over the parsed document. Slower than
// the one-pass reader of start-up; tests and the fuzz target compare the two
// node by node.

#include "tests/support/loadSchemaDom.h"

#include <simdjson.h>

#include "platform/yang/internal/inflate.h"
#include "platform/yang/internal/schemaBuilder.h"
#include "platform/yang/internal/schemaReader.h"

namespace yang {

namespace {

namespace dom = simdjson::dom;

// The Source of SchemaReader over a parsed document, standing at value_.
class DomSource {
 public:
  // value_ is a cursor. members, elements and entries move it to a child before each callback, and
  // the reader then reads through the same source. It is not moved back afterwards, so the loops
  // run over their own local object or array.
  DomSource(dom::element root, SchemaBuilder& builder) : value_(root), b_(builder) {}

  bool null() const { return value_.type() == dom::element_type::NULL_VALUE; }
  // A parsed document has no input to step over, so a null needs no work.
  base::Error skipNull() { return {}; }

  template <size_t N, typename Each>
  base::Error members(std::string_view what, const std::string_view (&names)[N], bool& present, Each each) {
    // Lets the caller tell null from an empty object: both succeed, but only an object sets
    // present.
    present = false;
    if (null()) return {};
    dom::object object;
    if (value_.get_object().get(object)) return b_.KindFail(what, "an object");
    present = true;
    SchemaBuilder::Members seen(b_);
    for (const dom::key_value_pair field : object) {
      const int index = MemberIndex(names, field.key);
      // Unlisted names are registered too, before they are skipped on the next line.
      if (auto error = seen.Add(index, field.key)) return error;
      if (index < 0) continue;
      value_ = field.value;
      if (auto error = each(index)) return error;
    }
    return {};
  }

  template <typename Each>
  base::Error elements(std::string_view member, Each each) {
    if (null()) return {};
    dom::array array;
    if (value_.get_array().get(array)) return b_.KindFail(member, "an array");
    for (dom::element element : array) {
      value_ = element;
      if (auto error = each()) return error;
    }
    return {};
  }

  template <typename Each>
  base::Error entries(std::string_view member, Each each) {
    if (null()) return {};
    dom::object object;
    if (value_.get_object().get(object)) return b_.KindFail(member, "an object");
    for (const dom::key_value_pair field : object) {
      value_ = field.value;
      if (auto error = each(field.key)) return error;
    }
    return {};
  }

  // The view points into the parser's memory and is valid only while the parser lives. Null leaves
  // out as it was.
  base::Error view(std::string_view member, std::string_view& out) {
    if (null()) return {};
    if (value_.get_string().get(out)) return b_.KindFail(member, "a string");
    return {};
  }

  base::Error text(std::string_view member, std::string_view& out) {
    std::string_view text;
    if (auto error = view(member, text)) return error;
    // Copied to the arena because the parser is local to LoadSchemaWithDom, while the tree is
    // returned. view also succeeds on null, so this second test keeps the caller's value from
    // being overwritten with an empty one.
    if (!null()) out = b_.arena().Copy(text);
    return {};
  }

  base::Error boolean(std::string_view member, bool& out) {
    if (null()) return {};
    if (value_.get_bool().get(out)) return b_.KindFail(member, "a boolean");
    return {};
  }

  base::Error uint(std::string_view member, uint64_t max, uint64_t& out) {
    if (null()) return {};
    uint64_t number = 0;
    // Negative numbers and fractions fail here. out is written only after CheckNumber has accepted
    // the value against max.
    if (value_.get_uint64().get(number)) return b_.KindFail(member, "a non-negative integer");
    if (auto error = b_.CheckNumber(member, number, max)) return error;
    out = number;
    return {};
  }

  // Every object is read afresh.
  template <typename Value, typename Reader>
  base::Error reuse(Value&, Reader read) {
    return read();
  }

 private:
  dom::element value_;
  SchemaBuilder& b_;
};

}  // namespace

base::Result<std::shared_ptr<SchemaTree>> LoadSchemaWithDom(std::string_view gzipBytes) {
  // Asks for simdjson's padding behind the text, which the in-place parse below relies on.
  auto text = Inflate(gzipBytes, simdjson::SIMDJSON_PADDING);
  if (!text.ok()) return text.error();
  dom::parser parser;
  auto jsonFail = [](simdjson::error_code code) {
    return base::DataLossError(std::string("schema document: node /: ") + simdjson::error_message(code));
  };
  // Fixes capacity and nesting limit before parsing, so a document nested too deeply fails as a
  // parse error.
  if (auto code = parser.allocate(text->size, static_cast<size_t>(kMaxSchemaJsonDepth))) return jsonFail(code);
  dom::element root;
  // The buffer carries simdjson's padding, so the parser reads it in place.
  if (auto code = parser.parse(text->bytes.get(), text->size, false).get(root)) return jsonFail(code);
  SchemaBuilder builder(16 * 1024);
  DomSource source(root, builder);
  // The reader drives source and fills builder along the way, so Finish comes last and only for a
  // tree that was read without error.
  auto tree = SchemaReader<DomSource>(source, builder).Root();
  if (!tree.ok()) return tree.error();
  return builder.Finish(*tree);
}

}  // namespace yang
