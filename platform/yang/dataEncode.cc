/*
 * Turns a node of a data tree into output: JSON text, a gNMI TypedValue, or a series of callbacks
 * with paths. EncodeJsonTree runs an Encoder, whose node method recurses through object and array
 * down to value, handing down the module that names are relative to, while the text gathers in one
 * Output. LeafTypedValue maps scalars itself and falls back on EncodeJsonTree for containers,
 * lists and entries. WalkLeaves gives walk a copy of the path, which walk edits in place on its
 * way down and back, using node stamps to pass over unchanged subtrees.
 */
#include "platform/yang/dataEncode.h"

#include "platform/base/base64.h"
#include "platform/yang/internal/jsonOutput.h"
#include "platform/yang/internal/treeAccess.h"
#include "platform/yang/internal/typedValue.h"

namespace yang {

namespace {

bool isWide(TypeKind kind) { return kind == TypeKind::kInt64 || kind == TypeKind::kUint64; }

class Encoder {
 public:
  Encoder(const DataModel& model, const DataEncodeOptions& options)
      : model_(model), indent_(options.indent), qualified_(options.qualified) {}

  // Enumerations and identities must have enumValue set, since it is read without a check. Binary
  // values are held as base64 text, so they go out as any other string.
  void value(const LeafValue& value) {
    switch (value.kind) {
      case TypeKind::kString:
      case TypeKind::kBinary:
      case TypeKind::kBits:
      case TypeKind::kInstanceIdentifier:
        return AppendJsonString(out, value.text);
      case TypeKind::kBool:
        return out.put(value.boolean ? std::string_view("true") : std::string_view("false"));
      case TypeKind::kEmpty:
        return out.put("[null]");
      case TypeKind::kEnumeration:
      case TypeKind::kIdentityref:
        out.put('"');
        if (value.kind == TypeKind::kIdentityref && !value.enumValue->module.empty()) {
          out.put(value.enumValue->module);
          out.put(':');
        }
        out.put(value.enumValue->name);
        return out.put('"');
      case TypeKind::kDecimal64:
        out.put('"');
        out.put(DecimalText(value.integer, value.fractionDigits));
        return out.put('"');
      default:
        break;
    }
    // RFC 7951: 64-bit integers travel as strings, since JSON readers often
    // hold numbers as doubles.
    const bool wide = isWide(value.kind);
    if (wide) out.put('"');
    // Unsigned values have their own field, so a uint64 above the signed maximum keeps its digits.
    // The range test relies on the unsigned kinds standing together in TypeKind.
    if (value.kind >= TypeKind::kUint8 && value.kind <= TypeKind::kUint64) {
      out.number(value.unsignedInteger);
    } else {
      out.number(value.integer);
    }
    if (wide) out.put('"');
  }

  // node as the JSON value it stands for; module is the one its members
  // are named in relative to, top whether they are at the text's top level.
  void node(const Node& node, std::string_view module, bool top) {
    switch (node.shape()) {
      case Node::Shape::kLeaf:
        return value(node.value());
      case Node::Shape::kLeafList:
        return array(node, [&](const Node& item) { value(item.value()); });
      case Node::Shape::kList:
        // An entry has its list's schema, so it takes over the list's module and top: a list
        // encoded on its own has qualified member names in each entry.
        return array(node, [&](const Node& entry) { object(entry, module, top); });
      case Node::Shape::kContainer:
      case Node::Shape::kEntry:
        return object(node, module, top);
    }
  }

  Output out;

 private:
  template <typename Each>
  void array(const Node& node, Each each) {
    out.put('[');
    ++level_;
    bool first = true;
    for (const Node& item : node.children()) {
      if (!first) out.put(',');
      first = false;
      newline();
      each(item);
    }
    --level_;
    // The break before the bracket comes only after an item, so an empty array stays [] even when
    // indenting.
    if (!first) newline();
    out.put(']');
  }

  void object(const Node& node, std::string_view module, bool top) {
    out.put('{');
    ++level_;
    bool first = true;
    for (const Node& child : node.children()) {
      if (!first) out.put(',');
      first = false;
      newline();
      const std::string_view own = model_.ModuleOf(child.schema());
      out.put('"');
      // Under a container of module a, a child x of module b is written "b:x"; its own children
      // from b stay bare, because own is handed down as the module they are compared with.
      if (qualified_ && (top || !DataModel::SameModule(own, module))) {
        out.put(own);
        out.put(':');
      }
      out.put(child.schema().Name);
      out.put(indent_ ? std::string_view("\": ") : std::string_view("\":"));
      // The parameter node hides the method of that name, hence this->.
      this->node(child, own, false);
    }
    --level_;
    if (!first) newline();
    out.put('}');
  }

  void newline() {
    if (!indent_) return;
    out.put('\n');
    out.fill(2 * static_cast<size_t>(level_), ' ');
  }

  const DataModel& model_;
  bool indent_;
  bool qualified_;
  int level_ = 0;
};

// One path object serves the whole recursion: each step undoes what it added, so fn must copy a
// path that it wants to keep after returning.
void walk(const Node& node, gnmi::Path& path, uint64_t since,
          const std::function<void(const gnmi::Path&, const Node&)>& fn) {
  // A new tree's root has stamp 0, which is not above since = 0, so that case needs the second
  // test. With since = 7 a node stamped 7 is skipped and one stamped 8 is walked.
  if (node.stamp() <= since && since != 0) return;
  switch (node.shape()) {
    case Node::Shape::kLeaf:
    case Node::Shape::kLeafList:
      return fn(path, node);
    case Node::Shape::kList:
      for (const Node& entry : node.children()) {
        if (entry.stamp() <= since && since != 0) continue;
        gnmi::PathElem& elem = *path.mutable_elem(path.elem_size() - 1);
        // Entries share the list's path element and differ only in its keys, so the previous
        // entry's keys must go first. path must therefore end in the list's own element.
        elem.clear_key();
        TreeAccess::AddElem(path, entry);
        walk(entry, path, since, fn);
      }
      path.mutable_elem(path.elem_size() - 1)->clear_key();
      return;
    case Node::Shape::kContainer:
    case Node::Shape::kEntry:
      for (const Node& child : node.children()) {
        path.add_elem()->set_name(std::string(child.schema().Name));
        walk(child, path, since, fn);
        path.mutable_elem()->RemoveLast();
      }
      return;
  }
}

}  // namespace

std::string EncodeJsonTree(const DataTree& tree, const Node& node, const DataEncodeOptions& options) {
  Encoder encoder(tree.model(), options);
  encoder.node(node, tree.model().ModuleOf(node.schema()), true);
  return encoder.out.text();
}

gnmi::TypedValue LeafTypedValue(const DataTree& tree, const Node& node) {
  gnmi::TypedValue typed;
  auto scalar = [](const LeafValue& value, gnmi::TypedValue& out) {
    switch (value.kind) {
      case TypeKind::kInt8:
      case TypeKind::kInt16:
      case TypeKind::kInt32:
      case TypeKind::kInt64:
        out.set_int_val(value.integer);
        return;
      case TypeKind::kUint8:
      case TypeKind::kUint16:
      case TypeKind::kUint32:
      case TypeKind::kUint64:
        out.set_uint_val(value.unsignedInteger);
        return;
      case TypeKind::kBool:
        out.set_bool_val(value.boolean);
        return;
      case TypeKind::kDecimal64:
        // Digits 1234 with precision 2 stand for 12.34.
        out.mutable_decimal_val()->set_digits(value.integer);
        out.mutable_decimal_val()->set_precision(value.fractionDigits);
        return;
      case TypeKind::kEmpty:
        out.set_json_ietf_val("[null]");
        return;
      case TypeKind::kBinary:
        // Text that does not decode gives empty bytes rather than an error.
        out.set_bytes_val(base::Base64Decode(value.text).value_or(std::string()));
        return;
      default:
        out.set_string_val(LeafValueText(value));
        return;
    }
  };
  if (node.shape() == Node::Shape::kLeaf) {
    scalar(node.value(), typed);
  } else if (node.shape() == Node::Shape::kLeafList) {
    for (const Node& item : node.children()) scalar(item.value(), *typed.mutable_leaflist_val()->add_element());
  } else {
    typed.set_json_ietf_val(EncodeJsonTree(tree, node));
  }
  return typed;
}

void WalkLeaves(const DataTree&, const Node& node, const gnmi::Path& nodePath, uint64_t since,
                const std::function<void(const gnmi::Path& path, const Node& leaf)>& fn) {
  // walk edits its path in place; the copy keeps the caller's unchanged.
  gnmi::Path path = nodePath;
  walk(node, path, since, fn);
}

}  // namespace yang
