/*
 * Reads a schema document by recursive descent. Root starts at the top node; node sends each
 * member to its reader, and dir and augmented call node again for the nodes below, while type
 * calls itself for union members. The Source moves through the JSON, and the builder allocates,
 * checks and shares what is read. Lists gather in the builder's scratch vectors and are copied to
 * the arena once complete. The first error ends the whole read: it is passed up unchanged, and
 * scratch vectors and path are left as they were.
 */
#pragma once

// The member dispatch of a schema document, written once for every way of
// walking its JSON: the one-pass reader of start-up (loadSchema.cc) and the
// DOM reader the tests check it against. A Source stands at one JSON value at
// a time and offers:
//   bool null()                     whether the value is null
//   Error skipNull()                steps over a null value
//   Error members(what, names, present, each)
//                                   an object: each(index) per member it reads,
//                                   by index in names, the Source at its value;
//                                   unknown members skipped, repeated ones
//                                   refused; null sets present to false;
//                                   anything else fails as "what is not an object"
//   Error elements(member, each)    an array: each() per element; null is empty
//   Error entries(member, each)     an object: each(key) per member, the
//                                   Source at its value
//   Error text(member, out)         a string the tree keeps, in its arena
//   Error view(member, out)         a string read only while loading
//   Error boolean(member, out), uint(member, max, out)
//   Error reuse(out, read)          read() fills out, or the Source gives
//                                   out the value of an equal object read before
// Every member reader leaves out unchanged when the value is null.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/base/result.h"
#include "platform/yang/internal/schemaBuilder.h"

namespace yang {

template <typename Source>
class SchemaReader {
 public:
  // Both are held by reference and must outlive the reader.
  SchemaReader(Source& in, SchemaBuilder& builder) : in_(in), b_(builder) {}

  // The root node at the Source's value.
  base::Result<const SchemaNode*> Root() {
    // The root has no parent and counts as depth 0. The caller still has to pass the result to the
    // builder's Finish to get a tree.
    SchemaNode* root = b_.NewNode(nullptr);
    if (auto error = node(*root, 0, false)) return error;
    return static_cast<const SchemaNode*>(root);
  }

 private:
  template <typename Out>
  base::Error small(std::string_view member, uint64_t max, Out& out) {
    // Starts from the present value, so a null member leaves out as it was. The number stays 64
    // bits wide until the Source has held it against max; narrowing first could turn a number that
    // is too large into a valid one.
    uint64_t n = static_cast<uint64_t>(out);
    if (auto error = in_.uint(member, max, n)) return error;
    out = static_cast<Out>(n);
    return {};
  }

  base::Error node(SchemaNode& node, int depth, bool augment) {
    // Depth kMaxSchemaDepth itself is still accepted. The limit bounds the recursion, and so the
    // stack a deeply nested document can use.
    if (depth > kMaxSchemaDepth) return b_.DepthFail("nodes");
    // Needed because members accepts null and merely clears present; the node would then fail
    // below with the less exact message about its name.
    if (in_.null()) return b_.Fail("the node is null");
    bool present = false;
    auto error = in_.members("node", kNodeMembers, present, [&](int index) -> base::Error {
      switch (static_cast<NodeMember>(index)) {
        case NodeMember::kName: return in_.text("Name", node.Name);
        case NodeMember::kKind: return small("Kind", kMaxNodeKind, node.Kind);
        case NodeMember::kConfig: return small("Config", kMaxTriState, node.Config);
        case NodeMember::kMandatory: return small("Mandatory", kMaxTriState, node.Mandatory);
        case NodeMember::kConditional: return in_.boolean("Conditional", node.Conditional);
        // Extras runs before the Source looks at the value, so even a null "Default" gives the
        // node its own NodeExtras. Writing through node.Extras directly would touch kNoExtras,
        // which nodes without extras share.
        case NodeMember::kDefault: return in_.text("Default", b_.Extras(node).Default);
        case NodeMember::kPrefix: return prefix(node.Prefix);
        case NodeMember::kDescription: return in_.text("Description", b_.Extras(node).Description);
        case NodeMember::kDir: return dir(node, depth, augment);
        case NodeMember::kKey: return in_.text("Key", node.Key);
        case NodeMember::kListAttr: return listAttr(node.ListAttr);
        case NodeMember::kExts: return statements("Exts", b_.Extras(node).Exts);
        case NodeMember::kAugmented: return augmented(node, depth);
        case NodeMember::kAnnotation: return annotation(node.Annotation);
        case NodeMember::kType:
          // When the Source knows an equal object, it sets node.Type itself and the callback does
          // not run, so the callback must have no effect besides filling node.Type.
          return in_.reuse(node.Type, [&]() -> base::Error {
            // Type depth goes on from the node's depth: the union of a leaf at depth 3 is read at
            // 3 and its member types at 4, under the same limit as nodes.
            auto type = this->type(depth);
            if (!type.ok()) return type.error();
            node.Type = *type;
            return {};
          });
      }
      return {};
    });
    if (error) return error;
    // Name and annotation can be judged only after the last member, because members may come in
    // any order.
    if (node.Name.empty()) return b_.Fail("the node has no \"Name\"");
    // augment is handed down through dir, so nodes below an "Augmented" entry stay out of the
    // records too.
    if (!augment) b_.AddRecord(node);
    return {};
  }

  base::Error dir(SchemaNode& node, int depth, bool augment) {
    if (in_.null()) return in_.skipNull();
    // Nested calls share b_.nodes. With mark 2, the children of the first child use places from 2
    // on and are truncated away before that child itself is pushed at 2, so this node's children
    // end up next to each other.
    const size_t mark = b_.nodes.size();
    auto error = in_.entries("Dir", [&](std::string_view key) -> base::Error {
      SchemaNode* child = b_.NewNode(&node);
      // Entered before the child is read, so that errors inside it name it. Leave must wait until
      // after the name check, whose error needs the same path.
      b_.Enter(key);
      if (auto e = this->node(*child, depth + 1, augment)) return e;
      if (child->Name != key) return b_.Fail("the node is filed under another name in its parent's \"Dir\"");
      b_.Leave();
      b_.nodes.push_back(child);
      return {};
    });
    if (error) return error;
    // The span is taken after the last push, since growth of the vector moves its storage. As each
    // child's name equals its key, the duplicate check in SetChildren also catches a key listed
    // twice.
    error = b_.SetChildren(node, std::span<const SchemaNode* const>(b_.nodes).subspan(mark));
    b_.nodes.resize(mark);
    return error;
  }

  // Entries get node as their Parent but are not added to its Dir, and their names are not
  // compared with each other. They are not entered in the path either, so an error in an entry is
  // reported at the node that holds it. A null list is stored as an empty one.
  base::Error augmented(SchemaNode& node, int depth) {
    const size_t mark = b_.nodes.size();
    auto error = in_.elements("Augmented", [&]() -> base::Error {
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

  base::Result<const YangType*> type(int depth) {
    if (depth > kMaxSchemaDepth) return b_.DepthFail("types");
    // A null type is a success with a null pointer: a node then has no type, and a union drops the
    // member.
    if (in_.null()) {
      if (auto error = in_.skipNull()) return error;
      return static_cast<const YangType*>(nullptr);
    }
    // Must be taken before NewType: ShareType rewinds to this point when an equal type exists,
    // which has to release the type together with its texts and lists.
    const Arena::Mark start = b_.arena().Position();
    YangType* type = b_.NewType();
    bool present = false;
    auto error = in_.members("Type", kTypeMembers, present, [&](int index) -> base::Error {
      switch (static_cast<TypeMember>(index)) {
        case TypeMember::kName: return in_.text("Name", type->Name);
        case TypeMember::kKind: return small("Kind", kMaxTypeKind, type->Kind);
        case TypeMember::kRange: return intervals("Range", type->Range);
        case TypeMember::kLength: return intervals("Length", type->Length);
        case TypeMember::kFractionDigits: return small("FractionDigits", kMaxFractionDigits, type->FractionDigits);
        case TypeMember::kUnits: return in_.text("Units", type->Units);
        case TypeMember::kPath: return in_.text("Path", type->Path);
        case TypeMember::kPattern: return texts("Pattern", type->Pattern);
        case TypeMember::kPOSIXPattern: return texts("POSIXPattern", type->POSIXPattern);
        case TypeMember::kIdentityBase: return identityBase(type->IdentityBase);
        case TypeMember::kBit: return bits(type->Bits);
        case TypeMember::kDefault: return in_.text("Default", type->Default);
        case TypeMember::kType: {
          // A union inside a union pushes onto the same stack, hence the mark instead of a clear.
          // What is pushed has already been through ShareType, so equal members have equal
          // addresses when the union itself is compared.
          const size_t mark = b_.types.size();
          auto e = in_.elements("Type", [&]() -> base::Error {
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

  // A null or missing number leaves out as the caller made it, and no error tells the caller so.
  base::Error number(std::string_view member, Number& out) {
    bool present = false;
    return in_.members(member, kNumberMembers, present, [&](int index) -> base::Error {
      switch (static_cast<NumberMember>(index)) {
        case NumberMember::kKind: return small("Kind", kMaxNumberKind, out.Kind);
        case NumberMember::kValue: return in_.uint("Value", UINT64_MAX, out.Value);
        case NumberMember::kFractionDigits: return small("FractionDigits", kMaxFractionDigits, out.FractionDigits);
      }
      return {};
    });
  }

  base::Error intervals(std::string_view member, std::span<const Interval>& out) {
    if (in_.null()) return in_.skipNull();
    // Clearing is enough here, without a mark, because nothing read inside an interval uses this
    // vector.
    b_.intervals.clear();
    auto error = in_.elements(member, [&]() -> base::Error {
      Interval interval;
      bool present = false;
      auto e = in_.members(member, kIntervalMembers, present, [&](int index) {
        return number(kIntervalMembers[index],
                      static_cast<IntervalMember>(index) == IntervalMember::kMin ? interval.Min : interval.Max);
      });
      if (e) return e;
      // A null element is dropped, while an empty object counts as an interval with default
      // bounds.
      if (present) b_.intervals.push_back(interval);
      return {};
    });
    if (error) return error;
    out = b_.arena().Copy(std::span<const Interval>(b_.intervals));
    return {};
  }

  base::Error texts(std::string_view member, std::span<const std::string_view>& out) {
    if (in_.null()) return in_.skipNull();
    b_.texts.clear();
    auto error = in_.elements(member, [&]() -> base::Error {
      std::string_view item;
      if (auto e = in_.text(member, item)) return e;
      // A null element is kept as an empty text, unlike in intervals, so the list keeps its
      // length. The vector holds views only; the characters are already in the arena.
      b_.texts.push_back(item);
      return {};
    });
    if (error) return error;
    out = b_.arena().Copy(std::span<const std::string_view>(b_.texts));
    return {};
  }

  base::Error bits(std::span<const Bit>& out) {
    if (in_.null()) return in_.skipNull();
    b_.bits.clear();
    auto error = in_.elements("Bit", [&]() -> base::Error {
      Bit bit;
      bool isObject = false;
      auto e = in_.members("Bit", kBitMembers, isObject, [&](int index) -> base::Error {
        if (static_cast<BitMember>(index) == BitMember::kName) return in_.text("Name", bit.Name);
        return small("Position", UINT32_MAX, bit.Position);
      });
      if (e) return e;
      // A null element is dropped. A bit without "Position" is kept with the default position, and
      // none is worked out from its place in the list.
      if (isObject) b_.bits.push_back(bit);
      return {};
    });
    if (error) return error;
    out = b_.arena().Copy(std::span<const Bit>(b_.bits));
    return {};
  }

  base::Error identityBase(const IdentityBase*& out) {
    IdentityBase* base = b_.arena().template New<IdentityBase>();
    bool present = false;
    auto error = in_.members("IdentityBase", kIdentityBaseMembers, present, [&](int index) {
      if (static_cast<IdentityBaseMember>(index) == IdentityBaseMember::kName) return in_.text("Name", base->Name);
      // Asked before elements runs, because that moves the Source past the value. Without it, a
      // null "Values" could not be told from an empty list afterwards.
      const bool listed = !in_.null();
      b_.identities.clear();
      auto e = in_.elements("Values", [&]() -> base::Error {
        Identity identity;
        bool isObject = false;
        auto f = in_.members("Values", kNamedMembers, isObject, [&](int) { return in_.text("Name", identity.Name); });
        if (f) return f;
        if (isObject) b_.identities.push_back(identity);
        return {};
      });
      if (e) return e;
      if (listed) base->Values = b_.arena().Copy(std::span<const Identity>(b_.identities));
      // Spelled out because this lambda has no declared return type, and one cannot be deduced
      // from a bare pair of braces.
      return base::Error();
    });
    if (error) return error;
    // Set only after a complete read of a real object; for null the caller's pointer stays as it
    // was and base goes unused.
    if (present) out = base;
    return {};
  }

  base::Error statement(std::string_view member, Statement& out) {
    bool present = false;
    return in_.members(member, kStatementMembers, present, [&](int index) -> base::Error {
      switch (static_cast<StatementMember>(index)) {
        case StatementMember::kKeyword: return in_.text("Keyword", out.Keyword);
        case StatementMember::kHasArgument: return in_.boolean("HasArgument", out.HasArgument);
        case StatementMember::kArgument: return in_.text("Argument", out.Argument);
      }
      return {};
    });
  }

  base::Error statements(std::string_view member, std::span<const Statement>& out) {
    if (in_.null()) return in_.skipNull();
    b_.statements.clear();
    auto error = in_.elements(member, [&]() -> base::Error {
      Statement item;
      if (auto e = statement(member, item)) return e;
      // A null element is kept as a default Statement, since statement does not report whether an
      // object was there.
      b_.statements.push_back(item);
      return {};
    });
    if (error) return error;
    out = b_.arena().Copy(std::span<const Statement>(b_.statements));
    return {};
  }

  base::Error prefix(const NodePrefix*& out) {
    // Nodes can share one NodePrefix through reuse, so it must not be changed once out points to
    // it.
    return in_.reuse(out, [&] {
      NodePrefix* prefix = b_.arena().template New<NodePrefix>();
      bool present = false;
      auto error = in_.members("Prefix", kPrefixMembers, present, [&](int index) {
        if (static_cast<PrefixMember>(index) == PrefixMember::kName) return in_.text("Name", prefix->Name);
        return statement("Source", prefix->Source);
      });
      if (!error && present) out = prefix;
      return error;
    });
  }

  base::Error listAttr(const ListAttributes*& out) {
    ListAttributes* attributes = b_.arena().template New<ListAttributes>();
    bool present = false;
    auto error = in_.members("ListAttr", kListAttrMembers, present, [&](int index) -> base::Error {
      switch (static_cast<ListAttrMember>(index)) {
        case ListAttrMember::kMinElements: return in_.uint("MinElements", UINT64_MAX, attributes->MinElements);
        case ListAttrMember::kMaxElements: return in_.uint("MaxElements", UINT64_MAX, attributes->MaxElements);
        case ListAttrMember::kOrderedBy: {
          std::string_view name;
          bool isObject = false;
          // The name is only compared with "user" and then dropped, so view spares the arena a
          // copy.
          auto e = in_.members("OrderedBy", kNamedMembers, isObject, [&](int) { return in_.view("Name", name); });
          if (e) return e;
          // Another name, or an object without one, gives false; a null "OrderedBy" leaves the
          // default in place.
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

  base::Error annotation(const NodeAnnotation*& out) {
    NodeAnnotation* annotation = b_.arena().template New<NodeAnnotation>();
    bool present = false;
    auto error = in_.members("Annotation", kAnnotationMembers, present, [&](int index) -> base::Error {
      switch (static_cast<AnnotationMember>(index)) {
        case AnnotationMember::kSchemapath: return in_.text("schemapath", annotation->schemapath);
        case AnnotationMember::kStructname: return in_.text("structname", annotation->structname);
        case AnnotationMember::kIsFakeRoot: return in_.boolean("isFakeRoot", annotation->isFakeRoot);
      }
      return {};
    });
    // With null or an error, out keeps the node's initial annotation. AddRecord reads through that
    // pointer without a check, so the initial value must not be null.
    if (!error && present) out = annotation;
    return error;
  }

  Source& in_;
  SchemaBuilder& b_;
};

}  // namespace yang
