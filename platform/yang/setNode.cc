/*
 * Stores one gNMI value at a path. SetNode walks the path with two cursors, a schema node and the
 * record that is its instance, moving both one element at a time through containers and keyed
 * lists. listKey turns an element's key into the list's key type, and setMemberKey writes it into
 * a newly created member so that the two agree. A leaf at the last element ends the walk in
 * storeInLeaf; otherwise the directory reached is filled by decoding JSON.
 */
#include "platform/yang/setNode.h"

#include <simdjson.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "platform/base/quote.h"
#include "platform/yang/dataPath.h"
#include "platform/yang/decode.h"
#include "platform/yang/internal/leafValue.h"
#include "platform/yang/internal/protoPathText.h"
#include "platform/yang/recordType.h"

namespace yang {

namespace {

base::Error notFound(const gnmi::Path& path) {
  return base::NotFoundError("unable to find any nodes for the given path " + ProtoPathText(path));
}

// The TypedValue field names, for texts about values we cannot store.
std::string_view valueCaseName(gnmi::TypedValue::ValueCase valueCase) {
  // There is no default label, so a compiler that warns about unhandled enumerators points at a
  // field missing from this list.
  switch (valueCase) {
    case gnmi::TypedValue::kStringVal: return "string_val";
    case gnmi::TypedValue::kIntVal: return "int_val";
    case gnmi::TypedValue::kUintVal: return "uint_val";
    case gnmi::TypedValue::kBoolVal: return "bool_val";
    case gnmi::TypedValue::kBytesVal: return "bytes_val";
    case gnmi::TypedValue::kFloatVal: return "float_val";
    case gnmi::TypedValue::kDecimalVal: return "decimal_val";
    case gnmi::TypedValue::kLeaflistVal: return "leaflist_val";
    case gnmi::TypedValue::kAnyVal: return "any_val";
    case gnmi::TypedValue::kJsonVal: return "json_val";
    case gnmi::TypedValue::kJsonIetfVal: return "json_ietf_val";
    case gnmi::TypedValue::kAsciiVal: return "ascii_val";
    case gnmi::TypedValue::kProtoBytes: return "proto_bytes";
    case gnmi::TypedValue::VALUE_NOT_SET: break;
  }
  return "empty";
}

const std::string* jsonText(const gnmi::TypedValue& value) {
  if (value.value_case() == gnmi::TypedValue::kJsonVal) return &value.json_val();
  if (value.value_case() == gnmi::TypedValue::kJsonIetfVal) return &value.json_ietf_val();
  return nullptr;
}

// The key of list element elem as the list's key kind: exactly the list's one
// key leaf must be given.
base::Result<ScalarValue> listKey(const SchemaNode& list, const gnmi::PathElem& elem, ScalarKind kind) {
  // Key holds names separated by blanks, so "name" passes while "name id" or a list without a key
  // is turned down.
  if (list.Key.empty() || list.Key.find(' ') != std::string_view::npos) {
    return base::InvalidArgumentError(DataPath(list) + ": lists keyed by " + base::Quote(list.Key) +
                                      " cannot be addressed");
  }
  const std::string* text = nullptr;
  for (const auto& [key, value] : elem.key()) {
    // One foreign key fails the whole element even when the right one is present. Map keys are
    // unique, so text is set at most once.
    if (key != list.Key)
      return base::InvalidArgumentError(DataPath(list) + ": the list has no key " + base::Quote(key));
    text = &value;
  }
  if (text == nullptr) {
    return base::InvalidArgumentError(DataPath(list) + ": the path gives no value for the key " +
                                      base::Quote(list.Key));
  }
  auto key = ParseScalar(kind, *text);
  if (!key.ok())
    return base::InvalidArgumentError(DataPath(list) + ": key " + base::Quote(list.Key) + ": " + key.error().message());
  return key;
}

// A new member's key leaf takes the key it is filed under.
base::Error setMemberKey(const SchemaNode& list, GeneratedRecord& member, const ScalarValue& key,
                         const GeneratedRecord& root) {
  const FieldInfo* field = member.recordType().Find(list.Key);
  const SchemaNode* leaf = list.Child(list.Key);
  if (field == nullptr || leaf == nullptr) {
    return base::InvalidArgumentError(DataPath(list) + ": the list member has no key field " + base::Quote(list.Key));
  }
  return StoreLeaf(LeafTarget{*leaf, *field, member, root}, key, false);
}

base::Error storeInLeaf(const LeafTarget& target, const gnmi::TypedValue& value, bool tolerant) {
  switch (value.value_case()) {
    case gnmi::TypedValue::kStringVal:
      return StoreLeaf(target, std::string_view(value.string_val()), tolerant);
    case gnmi::TypedValue::kIntVal:
      return StoreLeaf(target, value.int_val(), tolerant);
    case gnmi::TypedValue::kUintVal:
      return StoreLeaf(target, value.uint_val(), tolerant);
    case gnmi::TypedValue::kBoolVal:
      return StoreLeaf(target, value.bool_val(), tolerant);
    // The cases that leave the switch are the JSON ones and those a leaf cannot hold; jsonText
    // tells them apart.
    default:
      break;
  }
  if (const std::string* text = jsonText(value)) {
    simdjson::dom::parser parser;
    simdjson::dom::element json;
    if (auto code = parser.parse(text->data(), text->size()).get(json)) {
      return base::InvalidArgumentError(DataPath(target.node) + ": " + simdjson::error_message(code));
    }
    // The element points into memory owned by the parser, so the parser has to outlive this call.
    return DecodeLeaf(target, json);
  }
  return base::InvalidArgumentError(DataPath(target.node) + ": a leaf does not take " +
                                    std::string(valueCaseName(value.value_case())));
}

}  // namespace

base::Error SetNode(const SchemaNode& rootSchema, GeneratedRecord& root, const gnmi::Path& path,
                    const gnmi::TypedValue* value, std::span<const SetNodeOption> options) {
  auto has = [&](SetNodeOption option) { return std::find(options.begin(), options.end(), option) != options.end(); };
  const bool create = has(SetNodeOption::CreateMissingNodes);
  const bool tolerant = has(SetNodeOption::TolerateJsonDeviations);
  // Checked before the walk, so a null value creates nothing on the way.
  if (value == nullptr) return base::InvalidArgumentError("no value to store at path " + ProtoPathText(path));

  const SchemaNode* node = &rootSchema;
  GeneratedRecord* record = &root;
  const int count = path.elem_size();
  for (int i = 0; i < count; ++i) {
    const gnmi::PathElem& elem = path.elem(i);
    std::string_view module;
    const std::string_view name = StripPrefix(elem.name(), &module);
    const SchemaNode* child = node->Child(name);
    // The field lookup is skipped when the schema has no such child, so the one null test below
    // covers both an unknown name and a record type without the field.
    const FieldInfo* field = child == nullptr ? nullptr : record->recordType().Find(name);
    if (field == nullptr || (!module.empty() && module != field->module)) return notFound(path);

    if (child->IsList() && field->form == FieldForm::kKeyedList) {
      auto key = listKey(*child, elem, field->list->KeyKind());
      if (!key.ok()) return key.error();
      GeneratedRecord* member = nullptr;
      if (create) {
        bool created = false;
        std::tie(member, created) = field->list->Ensure(*record, *key);
        // Only a member that was just added gets its key leaf written; an existing one is used as
        // found.
        if (created) {
          if (auto error = setMemberKey(*child, *member, *key, root)) return error;
        }
      } else {
        member = field->list->Find(*record, *key);
        if (member == nullptr) return notFound(path);
      }
      record = member;
    } else if (elem.key_size() > 0) {
      // Testing for keys ahead of the container branch rejects config[name=x] before a missing
      // container is created.
      return base::InvalidArgumentError(DataPath(*child) + ": the path gives keys for an element that is not a list");
    } else if (child->IsContainer() && field->form == FieldForm::kContainer) {
      GeneratedRecord* next = field->container->Get(*record);
      if (next == nullptr) {
        if (!create) return notFound(path);
        next = &field->container->Ensure(*record);
      }
      record = next;
    } else if (child->IsLeaf() && i == count - 1) {
      // The test on i keeps a path from going through a leaf: in mtu/x the element mtu falls to
      // the branch below and reports not found.
      return storeInLeaf(LeafTarget{*child, *field, *record, root}, *value, tolerant);
    } else {
      // Leaf-lists land here too, as do containers whose field has another form.
      return notFound(path);
    }
    // The schema cursor follows once record has moved, so both describe the same level at the top
    // of the loop. For interfaces/interface[name=eth0] the walk ends with node at interface and
    // record at the eth0 member.
    node = child;
  }

  // The path names a directory: the root, a container or a list member.
  const std::string* text = jsonText(*value);
  // An empty path skips the loop and arrives here with the root itself as the target.
  if (text == nullptr) {
    return base::InvalidArgumentError(DataPath(*node) + ": a directory takes JSON, not " +
                                      std::string(valueCaseName(value->value_case())));
  }
  simdjson::dom::parser parser;
  simdjson::dom::element json;
  if (auto code = parser.parse(text->data(), text->size()).get(json)) {
    return base::InvalidArgumentError(DataPath(*node) + ": " + simdjson::error_message(code));
  }
  return Decode(*node, json, *record, root, {});
}

}  // namespace yang
