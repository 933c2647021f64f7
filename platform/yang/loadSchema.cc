// Builds a SchemaTree from a gzip'd schema document: inflate, parse with
// simdjson's DOM parser (its kernels are picked at run time for the CPU, unlike
// the on-demand front end, which is fixed by our compile flags), then one walk
// over the parsed document that puts every node, type and text into the tree's
// arena. The inflated text and the parsed document are dropped once the tree
// stands.

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/quote.h"
#include "platform/yang/arena.h"
#include "platform/yang/inflate.h"
#include "platform/yang/schemaTree.h"

namespace yang {

namespace dom = simdjson::dom;

class SchemaBuilder {
 public:
  base::Result<std::shared_ptr<SchemaTree>> Build(std::string_view gzipBytes);

 private:
  // Nesting through "Dir", "Augmented" and union "Type" lists counts towards
  // kMaxSchemaDepth; each level holds at most a few JSON levels.
  static constexpr size_t kMaxJsonDepth = 4 * kMaxSchemaDepth + 16;

  base::Error parseNode(dom::element value, SchemaNode& node, int depth, bool augment);
  base::Error parseDir(dom::element value, SchemaNode& node, int depth, bool augment);
  base::Error parseAugmented(dom::element value, SchemaNode& node, int depth);
  base::Result<const YangType*> parseType(dom::element value, int depth);
  base::Error parseIntervals(dom::element value, std::string_view member, std::span<const Interval>& out);
  base::Error parseNumber(dom::element value, std::string_view member, Number& out);
  base::Error parseTexts(dom::element value, std::string_view member, std::span<const std::string_view>& out);
  base::Error parseIdentityBase(dom::element value, const IdentityBase*& out);
  base::Error parseStatement(dom::element value, std::string_view member, Statement& out);
  base::Error parseStatements(dom::element value, std::string_view member, std::span<const Statement>& out);
  base::Error parsePrefix(dom::element value, NodePrefix& out);
  base::Error parseListAttr(dom::element value, const ListAttributes*& out);
  base::Error parseAnnotation(dom::element value, NodeAnnotation& out);

  // Member readers; null reads as absent and leaves out unchanged.
  base::Error readText(dom::element value, std::string_view member, std::string_view& out);
  base::Error readBool(dom::element value, std::string_view member, bool& out);
  base::Error readUint(dom::element value, std::string_view member, uint64_t max, uint64_t& out);
  // Sets isObject (isArray) false for null.
  base::Error readObject(dom::element value, std::string_view member, dom::object& out, bool& isObject);
  base::Error readArray(dom::element value, std::string_view member, dom::array& out, bool& isArray);

  // A copy of text in the tree, shared with an equal short text kept before.
  std::string_view keep(std::string_view text);

  base::Error fail(std::string detail) const;
  base::Error jsonFail(simdjson::error_code code) const;
  base::Error kindFail(std::string_view member, std::string_view want) const;

  std::shared_ptr<SchemaTree> tree_;
  Arena* arena_ = nullptr;
  std::vector<std::string_view> where_;  // Dir keys from the root to the node being read
  std::vector<const SchemaNode*> nodeStack_;
  std::vector<const YangType*> typeStack_;
  std::vector<Interval> intervals_;
  std::vector<std::string_view> texts_;
  std::vector<Statement> statements_;
  std::vector<Identity> identities_;
  std::vector<uint32_t> order_;
  std::array<std::string_view, 512> recent_{};
};

namespace {

// Member names are compared against literals; with the length known at compile
// time the comparison is a few inline instructions instead of a memcmp call.
template <size_t N>
bool is(std::string_view key, const char (&name)[N]) {
  return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

template <typename Enum>
Enum toEnum(uint64_t value) {
  return static_cast<Enum>(value);
}

}  // namespace

std::string_view SchemaBuilder::keep(std::string_view text) {
  // Most texts repeat from node to node ("oc-if", "prefix", "uint32", "config");
  // a small direct-mapped cache of recent copies saves both the copying and the
  // tree's memory.
  constexpr size_t kShort = 32;
  if (text.size() > kShort || text.empty()) return arena_->Copy(text);
  uint64_t head = 0;
  uint64_t tail = 0;
  const size_t part = std::min<size_t>(text.size(), 8);
  std::memcpy(&head, text.data(), part);
  std::memcpy(&tail, text.data() + text.size() - part, part);
  const uint64_t hash = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xBF58476D1CE4E5B9ull) ^ text.size();
  std::string_view& cached = recent_[(hash >> 40) % recent_.size()];
  if (cached != text) cached = arena_->Copy(text);
  return cached;
}

base::Error SchemaBuilder::fail(std::string detail) const {
  std::string message = "schema document: node ";
  for (std::string_view name : where_) message.append("/").append(name);
  if (where_.empty()) message.append("/");
  message.append(": ").append(detail);
  return base::Error::New(std::move(message), base::Code::kDataLoss);
}

base::Error SchemaBuilder::jsonFail(simdjson::error_code code) const {
  return fail(simdjson::error_message(code));
}

base::Error SchemaBuilder::kindFail(std::string_view member, std::string_view want) const {
  return fail(base::Quote(member) + " is not " + std::string(want));
}

base::Error SchemaBuilder::readText(dom::element value, std::string_view member, std::string_view& out) {
  const dom::element_type type = value.type();
  if (type == dom::element_type::NULL_VALUE) return {};
  if (type != dom::element_type::STRING) return kindFail(member, "a string");
  std::string_view text;
  if (auto code = value.get_string().get(text)) return jsonFail(code);
  out = keep(text);
  return {};
}

base::Error SchemaBuilder::readBool(dom::element value, std::string_view member, bool& out) {
  const dom::element_type type = value.type();
  if (type == dom::element_type::NULL_VALUE) return {};
  if (type != dom::element_type::BOOL) return kindFail(member, "a boolean");
  if (auto code = value.get_bool().get(out)) return jsonFail(code);
  return {};
}

base::Error SchemaBuilder::readUint(dom::element value, std::string_view member, uint64_t max, uint64_t& out) {
  const dom::element_type type = value.type();
  if (type == dom::element_type::NULL_VALUE) return {};
  uint64_t number = 0;
  if (value.get_uint64().get(number)) {
    return kindFail(member, "a non-negative integer");
  }
  if (number > max) return fail(base::Quote(member) + " has the unknown value " + std::to_string(number));
  out = number;
  return {};
}

base::Error SchemaBuilder::readObject(dom::element value, std::string_view member, dom::object& out, bool& isObject) {
  const dom::element_type type = value.type();
  isObject = type == dom::element_type::OBJECT;
  if (type == dom::element_type::NULL_VALUE) return {};
  if (!isObject) return kindFail(member, "an object");
  if (auto code = value.get_object().get(out)) return jsonFail(code);
  return {};
}

base::Error SchemaBuilder::readArray(dom::element value, std::string_view member, dom::array& out, bool& isArray) {
  const dom::element_type type = value.type();
  isArray = type == dom::element_type::ARRAY;
  if (type == dom::element_type::NULL_VALUE) return {};
  if (!isArray) return kindFail(member, "an array");
  if (auto code = value.get_array().get(out)) return jsonFail(code);
  return {};
}

base::Error SchemaBuilder::parseNode(dom::element value, SchemaNode& node, int depth, bool augment) {
  if (depth > kMaxSchemaDepth) {
    return fail("nodes nest deeper than " + std::to_string(kMaxSchemaDepth) + " levels");
  }
  dom::object object;
  bool present = false;
  if (auto error = readObject(value, "node", object, present)) return error;
  if (!present) return fail("the node is null");
  for (const dom::key_value_pair field : object) {
    const std::string_view key = field.key;
    dom::element member = field.value;
    base::Error error;
    uint64_t number = 0;
    switch (key.empty() ? '\0' : key.front()) {
      case 'N':
        if (is(key, "Name")) error = readText(member, "Name", node.Name);
        break;
      case 'K':
        if (is(key, "Kind")) {
          error = readUint(member, "Kind", static_cast<uint64_t>(NodeKind::kDeviate), number);
          node.Kind = toEnum<NodeKind>(number);
        } else if (is(key, "Key")) {
          error = readText(member, "Key", node.Key);
        }
        break;
      case 'C':
        if (is(key, "Config")) {
          error = readUint(member, "Config", 2, number);
          node.Config = toEnum<TriState>(number);
        }
        break;
      case 'M':
        if (is(key, "Mandatory")) {
          error = readUint(member, "Mandatory", 2, number);
          node.Mandatory = toEnum<TriState>(number);
        }
        break;
      case 'D':
        if (is(key, "Dir")) error = parseDir(member, node, depth, augment);
        else if (is(key, "Default")) error = readText(member, "Default", node.Default);
        else if (is(key, "Description")) error = readText(member, "Description", node.Description);
        break;
      case 'P':
        if (is(key, "Prefix")) error = parsePrefix(member, node.Prefix);
        break;
      case 'L':
        if (is(key, "ListAttr")) error = parseListAttr(member, node.ListAttr);
        break;
      case 'E':
        if (is(key, "Exts")) error = parseStatements(member, "Exts", node.Exts);
        break;
      case 'A':
        if (is(key, "Annotation")) error = parseAnnotation(member, node.Annotation);
        else if (is(key, "Augmented")) error = parseAugmented(member, node, depth);
        break;
      case 'T':
        if (is(key, "Type")) {
          auto type = parseType(member, depth);
          if (!type.ok()) return type.error();
          node.Type = *type;
        }
        break;
      default:
        break;  // members the library does not use
    }
    if (error) return error;
  }
  if (node.Name.empty()) return fail("the node has no \"Name\"");
  if (!augment && !node.Annotation.structname.empty()) {
    tree_->entries_.emplace_back(node.Annotation.structname, &node);
  }
  return {};
}

base::Error SchemaBuilder::parseDir(dom::element value, SchemaNode& node, int depth, bool augment) {
  dom::object object;
  bool present = false;
  if (auto error = readObject(value, "Dir", object, present)) return error;
  if (!present) return {};
  const size_t mark = nodeStack_.size();
  for (const dom::key_value_pair field : object) {
    const std::string_view key = field.key;
    SchemaNode* child = arena_->New<SchemaNode>();
    child->Parent = &node;
    where_.push_back(key);
    if (auto error = parseNode(field.value, *child, depth + 1, augment)) return error;
    if (child->Name != key) return fail("the node is filed under another name in its parent's \"Dir\"");
    where_.pop_back();
    nodeStack_.push_back(child);
  }
  auto children = std::span<const SchemaNode* const>(nodeStack_).subspan(mark);
  node.Dir.children_ = arena_->Copy(children).data();
  node.Dir.size_ = static_cast<uint32_t>(children.size());
  // Documents usually list children in name order; then one pass proves the
  // order and that no two share a name, and no index is needed.
  size_t inOrder = 1;
  while (inOrder < children.size() && children[inOrder - 1]->Name < children[inOrder]->Name) ++inOrder;
  if (inOrder < children.size()) {
    auto byName = [&](uint32_t a, uint32_t b) { return children[a]->Name < children[b]->Name; };
    order_.resize(children.size());
    for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::sort(order_.begin(), order_.end(), byName);
    auto sameName = [&](uint32_t a, uint32_t b) { return children[a]->Name == children[b]->Name; };
    if (auto twin = std::adjacent_find(order_.begin(), order_.end(), sameName); twin != order_.end()) {
      return fail("two children are named " + base::Quote(children[*twin]->Name));
    }
    node.Dir.byName_ = arena_->Copy(std::span<const uint32_t>(order_)).data();
  }
  nodeStack_.resize(mark);
  return {};
}

base::Error SchemaBuilder::parseAugmented(dom::element value, SchemaNode& node, int depth) {
  dom::array array;
  bool present = false;
  if (auto error = readArray(value, "Augmented", array, present)) return error;
  if (!present) return {};
  const size_t mark = nodeStack_.size();
  for (dom::element element : array) {
    SchemaNode* entry = arena_->New<SchemaNode>();
    entry->Parent = &node;
    if (auto error = parseNode(element, *entry, depth + 1, true)) return error;
    nodeStack_.push_back(entry);
  }
  node.Augmented = arena_->Copy(std::span<const SchemaNode* const>(nodeStack_).subspan(mark));
  nodeStack_.resize(mark);
  return {};
}

base::Result<const YangType*> SchemaBuilder::parseType(dom::element value, int depth) {
  if (depth > kMaxSchemaDepth) {
    return fail("types nest deeper than " + std::to_string(kMaxSchemaDepth) + " levels");
  }
  dom::object object;
  bool present = false;
  if (auto error = readObject(value, "Type", object, present)) return error;
  if (!present) return static_cast<const YangType*>(nullptr);
  YangType* type = arena_->New<YangType>();
  for (const dom::key_value_pair field : object) {
    const std::string_view key = field.key;
    dom::element member = field.value;
    base::Error error;
    uint64_t number = 0;
    if (is(key, "Name")) {
      error = readText(member, "Name", type->Name);
    } else if (is(key, "Kind")) {
      error = readUint(member, "Kind", static_cast<uint64_t>(TypeKind::kUnion), number);
      type->Kind = toEnum<TypeKind>(number);
    } else if (is(key, "Range")) {
      error = parseIntervals(member, "Range", type->Range);
    } else if (is(key, "Length")) {
      error = parseIntervals(member, "Length", type->Length);
    } else if (is(key, "FractionDigits")) {
      error = readUint(member, "FractionDigits", 18, number);
      type->FractionDigits = static_cast<uint8_t>(number);
    } else if (is(key, "Units")) {
      error = readText(member, "Units", type->Units);
    } else if (is(key, "Path")) {
      error = readText(member, "Path", type->Path);
    } else if (is(key, "Pattern")) {
      error = parseTexts(member, "Pattern", type->Pattern);
    } else if (is(key, "POSIXPattern")) {
      error = parseTexts(member, "POSIXPattern", type->POSIXPattern);
    } else if (is(key, "IdentityBase")) {
      error = parseIdentityBase(member, type->IdentityBase);
    } else if (is(key, "Default")) {
      error = readText(member, "Default", type->Default);
    } else if (is(key, "Type")) {
      dom::array array;
      bool isArray = false;
      if (auto e = readArray(member, "Type", array, isArray)) return e;
      if (!isArray) continue;
      const size_t mark = typeStack_.size();
      for (dom::element element : array) {
        auto memberType = parseType(element, depth + 1);
        if (!memberType.ok()) return memberType.error();
        if (*memberType != nullptr) typeStack_.push_back(*memberType);
      }
      type->Type = arena_->Copy(std::span<const YangType* const>(typeStack_).subspan(mark));
      typeStack_.resize(mark);
    }
    if (error) return error;
  }
  if (const auto patterns = type->POSIXPattern.empty() ? type->Pattern : type->POSIXPattern; !patterns.empty()) {
    auto slots = arena_->NewArray<std::atomic<const re2::RE2*>>(patterns.size());
    type->compiledPatterns = slots.data();
    tree_->patternSlots_.push_back(slots);
  }
  return static_cast<const YangType*>(type);
}

base::Error SchemaBuilder::parseNumber(dom::element value, std::string_view member, Number& out) {
  dom::object object;
  bool present = false;
  if (auto error = readObject(value, member, object, present)) return error;
  if (!present) return {};
  for (const dom::key_value_pair field : object) {
    const std::string_view key = field.key;
    uint64_t number = 0;
    base::Error error;
    if (is(key, "Kind")) {
      error = readUint(field.value, "Kind", static_cast<uint64_t>(NumberKind::kMax), number);
      out.Kind = toEnum<NumberKind>(number);
    } else if (is(key, "Value")) {
      error = readUint(field.value, "Value", UINT64_MAX, out.Value);
    } else if (is(key, "FractionDigits")) {
      error = readUint(field.value, "FractionDigits", 18, number);
      out.FractionDigits = static_cast<uint8_t>(number);
    }
    if (error) return error;
  }
  return {};
}

base::Error SchemaBuilder::parseIntervals(dom::element value, std::string_view member, std::span<const Interval>& out) {
  dom::array array;
  bool present = false;
  if (auto error = readArray(value, member, array, present)) return error;
  if (!present) return {};
  intervals_.clear();
  for (dom::element element : array) {
    dom::object object;
    bool isObject = false;
    if (auto error = readObject(element, member, object, isObject)) return error;
    if (!isObject) continue;
    Interval interval;
    for (const dom::key_value_pair field : object) {
      base::Error error;
      if (is(field.key, "Min")) error = parseNumber(field.value, "Min", interval.Min);
      else if (is(field.key, "Max")) error = parseNumber(field.value, "Max", interval.Max);
      if (error) return error;
    }
    intervals_.push_back(interval);
  }
  out = arena_->Copy(std::span<const Interval>(intervals_));
  return {};
}

base::Error SchemaBuilder::parseTexts(dom::element value, std::string_view member, std::span<const std::string_view>& out) {
  dom::array array;
  bool present = false;
  if (auto error = readArray(value, member, array, present)) return error;
  if (!present) return {};
  texts_.clear();
  for (dom::element element : array) {
    std::string_view text;
    if (auto error = readText(element, member, text)) return error;
    texts_.push_back(text);
  }
  out = arena_->Copy(std::span<const std::string_view>(texts_));
  return {};
}

base::Error SchemaBuilder::parseIdentityBase(dom::element value, const IdentityBase*& out) {
  dom::object object;
  bool present = false;
  if (auto error = readObject(value, "IdentityBase", object, present)) return error;
  if (!present) return {};
  IdentityBase* base = arena_->New<IdentityBase>();
  for (const dom::key_value_pair field : object) {
    if (is(field.key, "Name")) {
      if (auto error = readText(field.value, "Name", base->Name)) return error;
    } else if (is(field.key, "Values")) {
      dom::array array;
      bool isArray = false;
      if (auto error = readArray(field.value, "Values", array, isArray)) return error;
      if (!isArray) continue;
      identities_.clear();
      for (dom::element element : array) {
        dom::object identity;
        bool isObject = false;
        if (auto error = readObject(element, "Values", identity, isObject)) return error;
        if (!isObject) continue;
        Identity entry;
        for (const dom::key_value_pair f : identity) {
          if (is(f.key, "Name")) {
            if (auto error = readText(f.value, "Name", entry.Name)) return error;
          }
        }
        identities_.push_back(entry);
      }
      base->Values = arena_->Copy(std::span<const Identity>(identities_));
    }
  }
  out = base;
  return {};
}

base::Error SchemaBuilder::parseStatement(dom::element value, std::string_view member, Statement& out) {
  dom::object object;
  bool present = false;
  if (auto error = readObject(value, member, object, present)) return error;
  if (!present) return {};
  for (const dom::key_value_pair field : object) {
    base::Error error;
    if (is(field.key, "Keyword")) error = readText(field.value, "Keyword", out.Keyword);
    else if (is(field.key, "HasArgument")) error = readBool(field.value, "HasArgument", out.HasArgument);
    else if (is(field.key, "Argument")) error = readText(field.value, "Argument", out.Argument);
    if (error) return error;
  }
  return {};
}

base::Error SchemaBuilder::parseStatements(dom::element value, std::string_view member, std::span<const Statement>& out) {
  dom::array array;
  bool present = false;
  if (auto error = readArray(value, member, array, present)) return error;
  if (!present) return {};
  statements_.clear();
  for (dom::element element : array) {
    Statement statement;
    if (auto error = parseStatement(element, member, statement)) return error;
    statements_.push_back(statement);
  }
  out = arena_->Copy(std::span<const Statement>(statements_));
  return {};
}

base::Error SchemaBuilder::parsePrefix(dom::element value, NodePrefix& out) {
  dom::object object;
  bool present = false;
  if (auto error = readObject(value, "Prefix", object, present)) return error;
  if (!present) return {};
  for (const dom::key_value_pair field : object) {
    base::Error error;
    if (is(field.key, "Name")) error = readText(field.value, "Name", out.Name);
    else if (is(field.key, "Source")) error = parseStatement(field.value, "Source", out.Source);
    if (error) return error;
  }
  return {};
}

base::Error SchemaBuilder::parseListAttr(dom::element value, const ListAttributes*& out) {
  dom::object object;
  bool present = false;
  if (auto error = readObject(value, "ListAttr", object, present)) return error;
  if (!present) return {};
  ListAttributes* attributes = arena_->New<ListAttributes>();
  for (const dom::key_value_pair field : object) {
    base::Error error;
    if (is(field.key, "MinElements")) {
      error = readUint(field.value, "MinElements", UINT64_MAX, attributes->MinElements);
    } else if (is(field.key, "MaxElements")) {
      error = readUint(field.value, "MaxElements", UINT64_MAX, attributes->MaxElements);
    } else if (is(field.key, "OrderedBy")) {
      Statement orderedBy;
      dom::object statement;
      bool isObject = false;
      if (auto e = readObject(field.value, "OrderedBy", statement, isObject)) return e;
      if (!isObject) continue;
      for (const dom::key_value_pair f : statement) {
        if (is(f.key, "Name")) {
          if (auto e = readText(f.value, "Name", orderedBy.Argument)) return e;
        }
      }
      attributes->OrderedByUser = orderedBy.Argument == "user";
    }
    if (error) return error;
  }
  out = attributes;
  return {};
}

base::Error SchemaBuilder::parseAnnotation(dom::element value, NodeAnnotation& out) {
  dom::object object;
  bool present = false;
  if (auto error = readObject(value, "Annotation", object, present)) return error;
  if (!present) return {};
  for (const dom::key_value_pair field : object) {
    base::Error error;
    if (is(field.key, "schemapath")) error = readText(field.value, "schemapath", out.schemapath);
    else if (is(field.key, "structname")) error = readText(field.value, "structname", out.structname);
    else if (is(field.key, "isFakeRoot")) error = readBool(field.value, "isFakeRoot", out.isFakeRoot);
    if (error) return error;
  }
  return {};
}

base::Result<std::shared_ptr<SchemaTree>> SchemaBuilder::Build(std::string_view gzipBytes) {
  auto text = Inflate(gzipBytes, simdjson::SIMDJSON_PADDING);
  if (!text.ok()) return text.error();

  tree_.reset(new SchemaTree());
  arena_ = tree_->arena_.get();
  dom::parser parser;
  if (auto code = parser.allocate(text->size, kMaxJsonDepth)) return jsonFail(code);
  dom::element rootValue;
  // The buffer carries simdjson's padding, so the parser reads it in place.
  if (auto code = parser.parse(text->bytes.get(), text->size, false).get(rootValue)) return jsonFail(code);
  // The parsed document holds copies of every text, so the inflated bytes, already
  // resident, become the tree's first block.
  arena_->Adopt(std::move(text->bytes), text->capacity);
  SchemaNode* root = arena_->New<SchemaNode>();
  if (auto error = parseNode(rootValue, *root, 0, false)) return error;
  tree_->root_ = root;

  if (auto shared = tree_->index()) {
    return base::Error::New("schema document: two nodes have the structname " + std::string(*shared),
                            base::Code::kDataLoss);
  }
  return std::move(tree_);
}

base::Result<std::shared_ptr<SchemaTree>> LoadSchema(std::string_view gzipBytes) {
  return SchemaBuilder().Build(gzipBytes);
}

}  // namespace yang
