// The reference reader of schema documents: simdjson's DOM parser first, then
// one walk over the parsed document. Slower than the one-pass reader of
// loadSchema.cc and not used at start-up; tests and the fuzz target compare
// the two node by node.

#include <simdjson.h>

#include "platform/yang/internal/inflate.h"
#include "platform/yang/internal/schemaBuilder.h"

namespace yang {

namespace {

namespace dom = simdjson::dom;

// Turns a gzip-compressed schema document into a SchemaTree by recursive descent.
// LoadSchemaWithDom inflates and parses the text, then hands the root element to Read, which fills
// the root node and has the builder finish the tree. node() goes through members(), which calls
// back for each member it knows; dir() and augmented() lead back into node(), and type() into
// itself for member types. The methods share one SchemaBuilder, b_: texts go into its arena, and
// lists are gathered in its scratch vectors before they are handed on. The first error ends the
// walk and is returned up through the callers.
class DomReader {
 public:
  explicit DomReader(size_t arenaBytes) : b_(arenaBytes) {}
  base::Result<std::shared_ptr<SchemaTree>> Read(dom::element root);

 private:
  // augment is true for an entry of an "Augmented" list and everything below it. dir() passes it
  // down unchanged, and node() uses it to keep such nodes out of AddRecord.
  base::Error node(dom::element value, SchemaNode& node, int depth, bool augment);
  base::Error dir(dom::element value, SchemaNode& node, int depth, bool augment);
  base::Error augmented(dom::element value, SchemaNode& node, int depth);
  // A null value is a success that holds a null pointer, so callers must test both the result and
  // the pointer.
  base::Result<const YangType*> type(dom::element value, int depth);
  base::Error intervals(dom::element value, std::string_view member, std::span<const Interval>& out);
  base::Error number(dom::element value, std::string_view member, Number& out);
  base::Error texts(dom::element value, std::string_view member, std::span<const std::string_view>& out);
  base::Error identityBase(dom::element value, const IdentityBase*& out);
  base::Error statement(dom::element value, std::string_view member, Statement& out);
  base::Error statements(dom::element value, std::string_view member, std::span<const Statement>& out);
  base::Error prefix(dom::element value, const NodePrefix*& out);
  base::Error listAttr(dom::element value, const ListAttributes*& out);
  base::Error annotation(dom::element value, const NodeAnnotation*& out);

  // Calls each(index, key, value) for every member of the object value, with
  // the member's index in names; refuses a repeated member. present is false
  // for null.
  template <size_t N, typename Each>
  base::Error members(dom::element value, std::string_view what, const std::string_view (&names)[N], bool& present,
                      Each each);
  // Calls each(element) for every element of the array value.
  template <typename Each>
  base::Error elements(dom::element value, std::string_view member, Each each);

  // Member readers; null reads as absent and leaves out unchanged.
  base::Error text(dom::element value, std::string_view member, std::string_view& out);
  base::Error boolean(dom::element value, std::string_view member, bool& out);
  base::Error uint(dom::element value, std::string_view member, uint64_t max, uint64_t& out);
  template <typename Out>
  base::Error small(dom::element value, std::string_view member, uint64_t max, Out& out) {
    // Starts from the current value because uint() leaves n alone for null: with out at 2, a null
    // writes 2 back, where a start at 0 would wipe it. The cast below is unchecked, so max must
    // lie within Out's range.
    uint64_t n = static_cast<uint64_t>(out);
    if (auto error = uint(value, member, max, n)) return error;
    out = static_cast<Out>(n);
    return {};
  }

  SchemaBuilder b_;
};

template <size_t N, typename Each>
base::Error DomReader::members(dom::element value, std::string_view what, const std::string_view (&names)[N],
                               bool& present, Each each) {
  // Set before any return, so a caller's flag reads false for null and for a value of the wrong
  // kind, and turns true even for an empty object.
  present = false;
  if (value.type() == dom::element_type::NULL_VALUE) return {};
  dom::object object;
  // get() returns an error code that is zero on success, so the branch taken is the failure. The
  // other readers here use the same pattern.
  if (value.get_object().get(object)) return b_.KindFail(what, "an object");
  present = true;
  // One set for each object: nested objects call members() again with a set of their own, so
  // "Name" in a node and "Name" in its type do not collide.
  SchemaBuilder::Members seen(b_);
  for (const dom::key_value_pair field : object) {
    const int index = MemberIndex(names, field.key);
    // Unknown names are handed to seen as well, before the next line skips them. Callbacks
    // therefore get only valid indexes, which they cast straight to an enum; each enum must keep
    // the order of its names array.
    if (auto error = seen.Add(index, field.key)) return error;
    if (index < 0) continue;
    if (auto error = each(index, field.value)) return error;
  }
  return {};
}

template <typename Each>
base::Error DomReader::elements(dom::element value, std::string_view member, Each each) {
  // Null runs no callback and still succeeds, just like an empty array. Callers that must tell the
  // two apart test for null themselves.
  if (value.type() == dom::element_type::NULL_VALUE) return {};
  dom::array array;
  if (value.get_array().get(array)) return b_.KindFail(member, "an array");
  for (dom::element element : array) {
    if (auto error = each(element)) return error;
  }
  return {};
}

base::Error DomReader::text(dom::element value, std::string_view member, std::string_view& out) {
  if (value.type() == dom::element_type::NULL_VALUE) return {};
  std::string_view text;
  if (value.get_string().get(text)) return b_.KindFail(member, "a string");
  // The view returned by simdjson points into the parser's own string buffer, which is gone once
  // LoadSchemaWithDom returns. The tree lives longer, so it needs the arena's copy.
  out = b_.arena().Copy(text);
  return {};
}

base::Error DomReader::boolean(dom::element value, std::string_view member, bool& out) {
  if (value.type() == dom::element_type::NULL_VALUE) return {};
  if (value.get_bool().get(out)) return b_.KindFail(member, "a boolean");
  return {};
}

base::Error DomReader::uint(dom::element value, std::string_view member, uint64_t max, uint64_t& out) {
  if (value.type() == dom::element_type::NULL_VALUE) return {};
  uint64_t number = 0;
  // simdjson accepts only an integer token of zero or more here: -1, 1.5 and the quoted "5" all
  // end in this error. out is written only after CheckNumber has passed too.
  if (value.get_uint64().get(number)) return b_.KindFail(member, "a non-negative integer");
  if (auto error = b_.CheckNumber(member, number, max)) return error;
  out = number;
  return {};
}

base::Error DomReader::node(dom::element value, SchemaNode& node, int depth, bool augment) {
  // Bounds the recursion. The root has depth 0 and a node at exactly kMaxSchemaDepth is still
  // read; both "Dir" children and "Augmented" entries add one.
  if (depth > kMaxSchemaDepth) return b_.DepthFail("nodes");
  // members() would accept null as an absent object, and the failure would then be reported as a
  // missing "Name".
  if (value.type() == dom::element_type::NULL_VALUE) return b_.Fail("the node is null");
  bool present = false;
  auto error = members(value, "node", kNodeMembers, present, [&](int index, dom::element member) -> base::Error {
    switch (static_cast<NodeMember>(index)) {
      case NodeMember::kName: return text(member, "Name", node.Name);
      case NodeMember::kKind: return small(member, "Kind", kMaxNodeKind, node.Kind);
      case NodeMember::kConfig: return small(member, "Config", kMaxTriState, node.Config);
      case NodeMember::kMandatory: return small(member, "Mandatory", kMaxTriState, node.Mandatory);
      // Extras(node) is evaluated before text() looks at the value, so it is called even when the
      // member is null.
      case NodeMember::kDefault: return text(member, "Default", b_.Extras(node).Default);
      case NodeMember::kPrefix: return prefix(member, node.Prefix);
      case NodeMember::kDescription: return text(member, "Description", b_.Extras(node).Description);
      case NodeMember::kDir: return dir(member, node, depth, augment);
      case NodeMember::kKey: return text(member, "Key", node.Key);
      case NodeMember::kListAttr: return listAttr(member, node.ListAttr);
      case NodeMember::kExts: return statements(member, "Exts", b_.Extras(node).Exts);
      case NodeMember::kAugmented: return augmented(member, node, depth);
      case NodeMember::kAnnotation: return annotation(member, node.Annotation);
      case NodeMember::kType: {
        // Types go on counting from the node's depth instead of from 0: for a node at depth 3, a
        // union's member types are read at depth 4 and those of a union inside it at 5.
        auto type = this->type(member, depth);
        if (!type.ok()) return type.error();
        node.Type = *type;
        return {};
      }
    }
    return {};
  });
  if (error) return error;
  if (node.Name.empty()) return b_.Fail("the node has no \"Name\"");
  // Waits until all members are read, because they may come in any order and the annotation may be
  // last. Children are read inside members(), so they are added before their parent.
  if (!augment) b_.AddRecord(node);
  return {};
}

base::Error DomReader::dir(dom::element value, SchemaNode& node, int depth, bool augment) {
  if (value.type() == dom::element_type::NULL_VALUE) return {};
  dom::object object;
  if (value.get_object().get(object)) return b_.KindFail("Dir", "an object");
  // b_.nodes is a stack shared by all levels of the recursion. If it holds 3 entries on entry,
  // mark is 3, two children land at 3 and 4, subspan(3) yields just those two, and resize(3)
  // restores the caller's view.
  const size_t mark = b_.nodes.size();
  for (const dom::key_value_pair field : object) {
    SchemaNode* child = b_.NewNode(&node);
    b_.Enter(field.key);
    if (auto error = this->node(field.value, *child, depth + 1, augment)) return error;
    // The key is still entered in b_ when this error is made; Leave comes only after the check.
    if (child->Name != field.key) return b_.Fail("the node is filed under another name in its parent's \"Dir\"");
    b_.Leave();
    // Pushed only after the child's own subtree is read. By then deeper levels have cut the stack
    // back to their marks, so siblings lie next to each other.
    b_.nodes.push_back(child);
  }
  auto error = b_.SetChildren(node, std::span<const SchemaNode* const>(b_.nodes).subspan(mark));
  b_.nodes.resize(mark);
  return error;
}

base::Error DomReader::augmented(dom::element value, SchemaNode& node, int depth) {
  const size_t mark = b_.nodes.size();
  auto error = elements(value, "Augmented", [&](dom::element element) -> base::Error {
    SchemaNode* entry = b_.NewNode(&node);
    // A null entry fails here, since node() refuses null, whereas a null in a type's member list
    // is dropped.
    if (auto e = this->node(element, *entry, depth + 1, true)) return e;
    b_.nodes.push_back(entry);
    return {};
  });
  if (error) return error;
  // Runs for a null "Augmented" too, which then stores an empty list.
  b_.Extras(node).Augmented = b_.arena().Copy(std::span<const SchemaNode* const>(b_.nodes).subspan(mark));
  b_.nodes.resize(mark);
  return {};
}

base::Result<const YangType*> DomReader::type(dom::element value, int depth) {
  if (depth > kMaxSchemaDepth) return b_.DepthFail("types");
  if (value.type() == dom::element_type::NULL_VALUE) return static_cast<const YangType*>(nullptr);
  // Taken before NewType, so the position given to ShareType comes before whatever this call puts
  // in the arena, nested types and texts included.
  const Arena::Mark start = b_.arena().Position();
  YangType* type = b_.NewType();
  bool present = false;
  auto error = members(value, "Type", kTypeMembers, present, [&](int index, dom::element member) -> base::Error {
    switch (static_cast<TypeMember>(index)) {
      case TypeMember::kName: return text(member, "Name", type->Name);
      case TypeMember::kKind: return small(member, "Kind", kMaxTypeKind, type->Kind);
      case TypeMember::kRange: return intervals(member, "Range", type->Range);
      case TypeMember::kLength: return intervals(member, "Length", type->Length);
      case TypeMember::kFractionDigits: return small(member, "FractionDigits", kMaxFractionDigits, type->FractionDigits);
      case TypeMember::kUnits: return text(member, "Units", type->Units);
      case TypeMember::kPath: return text(member, "Path", type->Path);
      case TypeMember::kPattern: return texts(member, "Pattern", type->Pattern);
      case TypeMember::kPOSIXPattern: return texts(member, "POSIXPattern", type->POSIXPattern);
      case TypeMember::kIdentityBase: return identityBase(member, type->IdentityBase);
      case TypeMember::kDefault: return text(member, "Default", type->Default);
      case TypeMember::kType: {
        // A union inside a union pushes onto b_.types while the outer list is half filled. The
        // mark keeps the outer entries out of the inner copy, and clearing the vector instead
        // would lose them.
        const size_t mark = b_.types.size();
        auto e = elements(member, "Type", [&](dom::element element) -> base::Error {
          auto memberType = this->type(element, depth + 1);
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
  // The caller must use the pointer that ShareType returns, not type.
  return b_.ShareType(type, start);
}

base::Error DomReader::number(dom::element value, std::string_view member, Number& out) {
  bool present = false;
  return members(value, member, kNumberMembers, present, [&](int index, dom::element field) -> base::Error {
    switch (static_cast<NumberMember>(index)) {
      case NumberMember::kKind: return small(field, "Kind", kMaxNumberKind, out.Kind);
      case NumberMember::kValue: return uint(field, "Value", UINT64_MAX, out.Value);
      case NumberMember::kFractionDigits: return small(field, "FractionDigits", kMaxFractionDigits, out.FractionDigits);
    }
    return {};
  });
}

base::Error DomReader::intervals(dom::element value, std::string_view member, std::span<const Interval>& out) {
  if (value.type() == dom::element_type::NULL_VALUE) return {};
  // Clearing is enough without a mark, because nothing called while the list is filled comes back
  // to intervals(). The null test above leaves out as it was, while an empty array replaces it
  // with an empty list.
  b_.intervals.clear();
  auto error = elements(value, member, [&](dom::element element) -> base::Error {
    Interval interval;
    bool present = false;
    auto e = members(element, member, kIntervalMembers, present, [&](int index, dom::element field) {
      // Whatever is not kMin goes to Max, so a further interval member would need a case of its
      // own.
      return number(field, kIntervalMembers[index], static_cast<IntervalMember>(index) == IntervalMember::kMin
                                                        ? interval.Min
                                                        : interval.Max);
    });
    if (e) return e;
    // A null element is dropped, but an empty object is kept as an interval with default bounds.
    if (present) b_.intervals.push_back(interval);
    return {};
  });
  if (error) return error;
  out = b_.arena().Copy(std::span<const Interval>(b_.intervals));
  return {};
}

base::Error DomReader::texts(dom::element value, std::string_view member, std::span<const std::string_view>& out) {
  if (value.type() == dom::element_type::NULL_VALUE) return {};
  b_.texts.clear();
  auto error = elements(value, member, [&](dom::element element) -> base::Error {
    std::string_view item;
    if (auto e = text(element, member, item)) return e;
    // A null element is kept as an empty text: ["a", null] gives two entries, so positions match
    // the document.
    b_.texts.push_back(item);
    return {};
  });
  if (error) return error;
  out = b_.arena().Copy(std::span<const std::string_view>(b_.texts));
  return {};
}

base::Error DomReader::identityBase(dom::element value, const IdentityBase*& out) {
  // Allocated before the value is known to be an object. For null it stays unused in the arena and
  // out keeps its old value. The local name base does not hide the namespace in base::Error, as
  // lookup before :: ignores variables.
  IdentityBase* base = b_.arena().New<IdentityBase>();
  bool present = false;
  auto error = members(value, "IdentityBase", kIdentityBaseMembers, present, [&](int index, dom::element field) {
    if (static_cast<IdentityBaseMember>(index) == IdentityBaseMember::kName) return text(field, "Name", base->Name);
    b_.identities.clear();
    bool listed = field.type() != dom::element_type::NULL_VALUE;
    auto e = elements(field, "Values", [&](dom::element element) -> base::Error {
      Identity identity;
      bool isObject = false;
      auto f = members(element, "Values", kNamedMembers, isObject,
                       [&](int, dom::element name) { return text(name, "Name", identity.Name); });
      if (f) return f;
      if (isObject) b_.identities.push_back(identity);
      return {};
    });
    if (e) return e;
    if (listed) base->Values = b_.arena().Copy(std::span<const Identity>(b_.identities));
    // Written out because this lambda's return type is deduced, and a bare {} gives the compiler
    // nothing to deduce from.
    return base::Error();
  });
  if (error) return error;
  if (present) out = base;
  return {};
}

base::Error DomReader::statement(dom::element value, std::string_view member, Statement& out) {
  bool present = false;
  // present is not passed on, so a null statement succeeds and leaves out at its defaults;
  // statements() then keeps it as an entry.
  return members(value, member, kStatementMembers, present, [&](int index, dom::element field) -> base::Error {
    switch (static_cast<StatementMember>(index)) {
      case StatementMember::kKeyword: return text(field, "Keyword", out.Keyword);
      case StatementMember::kHasArgument: return boolean(field, "HasArgument", out.HasArgument);
      case StatementMember::kArgument: return text(field, "Argument", out.Argument);
    }
    return {};
  });
}

base::Error DomReader::statements(dom::element value, std::string_view member, std::span<const Statement>& out) {
  if (value.type() == dom::element_type::NULL_VALUE) return {};
  b_.statements.clear();
  auto error = elements(value, member, [&](dom::element element) -> base::Error {
    Statement item;
    if (auto e = statement(element, member, item)) return e;
    b_.statements.push_back(item);
    return {};
  });
  if (error) return error;
  out = b_.arena().Copy(std::span<const Statement>(b_.statements));
  return {};
}

base::Error DomReader::prefix(dom::element value, const NodePrefix*& out) {
  NodePrefix* prefix = b_.arena().New<NodePrefix>();
  bool present = false;
  auto error = members(value, "Prefix", kPrefixMembers, present, [&](int index, dom::element field) {
    if (static_cast<PrefixMember>(index) == PrefixMember::kName) return text(field, "Name", prefix->Name);
    return statement(field, "Source", prefix->Source);
  });
  // out is set only for an object read without error, so neither a null nor a half-read prefix
  // reaches the node.
  if (!error && present) out = prefix;
  return error;
}

base::Error DomReader::listAttr(dom::element value, const ListAttributes*& out) {
  ListAttributes* attributes = b_.arena().New<ListAttributes>();
  bool present = false;
  auto error = members(value, "ListAttr", kListAttrMembers, present, [&](int index, dom::element field) -> base::Error {
    switch (static_cast<ListAttrMember>(index)) {
      case ListAttrMember::kMinElements: return uint(field, "MinElements", UINT64_MAX, attributes->MinElements);
      case ListAttrMember::kMaxElements: return uint(field, "MaxElements", UINT64_MAX, attributes->MaxElements);
      case ListAttrMember::kOrderedBy: {
        std::string_view name;
        bool isObject = false;
        auto e = members(field, "OrderedBy", kNamedMembers, isObject,
                         [&](int, dom::element f) { return text(f, "Name", name); });
        if (e) return e;
        // {"Name": "user"} sets the flag; another name or an empty object clears it, and null
        // leaves it as it was.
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

base::Error DomReader::annotation(dom::element value, const NodeAnnotation*& out) {
  NodeAnnotation* annotation = b_.arena().New<NodeAnnotation>();
  bool present = false;
  auto read = [&](int index, dom::element field) -> base::Error {
    switch (static_cast<AnnotationMember>(index)) {
      case AnnotationMember::kSchemapath: return text(field, "schemapath", annotation->schemapath);
      case AnnotationMember::kStructname: return text(field, "structname", annotation->structname);
      case AnnotationMember::kIsFakeRoot: return boolean(field, "isFakeRoot", annotation->isFakeRoot);
    }
    return {};
  };
  auto error = members(value, "Annotation", kAnnotationMembers, present, read);
  if (!error && present) out = annotation;
  return error;
}

base::Result<std::shared_ptr<SchemaTree>> DomReader::Read(dom::element rootValue) {
  SchemaNode* root = b_.NewNode(nullptr);
  // The root starts at depth 0 and outside any augment. Finish is reached only when the whole walk
  // has succeeded.
  if (auto error = node(rootValue, *root, 0, false)) return error;
  return b_.Finish(root);
}

}  // namespace

base::Result<std::shared_ptr<SchemaTree>> LoadSchemaWithDom(std::string_view gzipBytes) {
  // The padding must be requested here: parse() below is told not to copy the text, and simdjson
  // may read past the end of its input by that many bytes.
  auto text = Inflate(gzipBytes, simdjson::SIMDJSON_PADDING);
  if (!text.ok()) return text.error();
  DomReader reader(16 * 1024);
  dom::parser parser;
  auto jsonFail = [](simdjson::error_code code) {
    return base::DataLossError(std::string("schema document: node /: ") + simdjson::error_message(code));
  };
  // Sizes the parser for this text and caps the JSON nesting. The cap also covers members that the
  // walk skips as unknown, which the depth checks in node() and type() never see.
  if (auto code = parser.allocate(text->size, static_cast<size_t>(kMaxSchemaJsonDepth))) return jsonFail(code);
  dom::element root;
  // The buffer carries simdjson's padding, so the parser reads it in place.
  if (auto code = parser.parse(text->bytes.get(), text->size, false).get(root)) return jsonFail(code);
  // parser and text must stay alive until Read returns, since the elements it walks refer to the
  // parser's memory.
  return reader.Read(root);
}

}  // namespace yang
