/*
 * Fills generated records from parsed JSON by walking schema, record fields and JSON members
 * together. Unmarshal finds the schema node for the record's type, parses the text and passes the
 * root to Decode, which runs a Decoder on it. There, record() handles one object and calls itself
 * for containers, while list() reads each entry's key, finds or creates the record for it and
 * hands the entry back to record(). Leaves go to DecodeLeaf. The first error ends the walk, and
 * what was stored before it remains.
 */
#include "platform/yang/decode.h"

#include <algorithm>
#include <string>

#include "platform/base/quote.h"
#include "platform/yang/dataPath.h"
#include "platform/yang/internal/leafValue.h"
#include "platform/yang/recordType.h"

namespace yang {

namespace {

namespace dom = simdjson::dom;

// Walks the schema and the JSON together. Recursion follows the schema (a
// member that names no child fails or is skipped), so its depth is bounded by
// the loaded tree's, not by the input.
class Decoder {
 public:
  Decoder(const GeneratedRecord& enumSource, bool ignoreExtra) : enumSource_(enumSource), ignoreExtra_(ignoreExtra) {}

  // A member needs both a schema child and a field of the same name in the record type; the field
  // then decides how the value is stored.
  base::Error record(const SchemaNode& node, dom::element json, GeneratedRecord& dest) const {
    dom::object object;
    if (json.get_object().get(object)) return base::InvalidArgumentError(DataPath(node) + ": expected a JSON object");
    for (const dom::key_value_pair member : object) {
      std::string_view module;
      const std::string_view name = StripPrefix(member.key, &module);
      const SchemaNode* child = node.Child(name);
      const FieldInfo* field = child == nullptr ? nullptr : dest.recordType().Find(name);
      // A qualifier naming another module counts as an unknown member, so with ignoreExtra_ it is
      // skipped too. A name without a qualifier matches on the name alone.
      if (field == nullptr || (!module.empty() && module != field->module)) {
        if (ignoreExtra_) continue;
        return base::InvalidArgumentError(DataPath(node) + ": no schema node for the JSON member " +
                                          base::Quote(member.key));
      }
      base::Error error;
      // Schema and field must agree on the form. A container child whose field is not kContainer,
      // for example, does not enter this branch.
      if (child->IsContainer() && field->form == FieldForm::kContainer) {
        error = record(*child, member.value, field->container->Ensure(dest));
      } else if (child->IsList() && field->form == FieldForm::kKeyedList) {
        error = list(*child, *field, member.value, dest);
      } else if (child->IsLeaf()) {
        error = DecodeLeaf(LeafTarget{*child, *field, dest, enumSource_}, member.value);
      } else {
        error = base::InvalidArgumentError(DataPath(*child) + ": field " + std::string(field->name) +
                                           " cannot hold this node");
      }
      if (error) return error;
    }
    return {};
  }

 private:
  base::Error list(const SchemaNode& node, const FieldInfo& field, dom::element json, GeneratedRecord& parent) const {
    dom::array entries;
    if (json.get_array().get(entries)) {
      return base::InvalidArgumentError(DataPath(node) + ": expected a JSON array of list entries");
    }
    // Only lists with exactly one key are handled. A Key such as "name id" holds a space and is
    // refused, and because this comes before the loop, even an empty array fails for such a list.
    if (node.Key.empty() || node.Key.find(' ') != std::string_view::npos) {
      return base::InvalidArgumentError(DataPath(node) + ": lists keyed by " + base::Quote(node.Key) +
                                        " cannot be decoded");
    }
    for (dom::element entry : entries) {
      // The key is read ahead of the rest because the record can only be found or created by it.
      // record() then goes over the whole entry, key member included, so the key leaf is filled
      // like the others.
      auto key = entryKey(node, field.list->KeyKind(), entry);
      if (!key.ok()) return key.error();
      if (auto error = record(node, entry, *field.list->Ensure(parent, *key).first)) return error;
    }
    return {};
  }

  // The value of the entry's key member, in the list's key kind.
  base::Result<ScalarValue> entryKey(const SchemaNode& node, ScalarKind kind, dom::element entry) const {
    dom::object object;
    if (entry.get_object().get(object)) {
      return base::InvalidArgumentError(DataPath(node) + ": expected a JSON object as list entry");
    }
    for (const dom::key_value_pair member : object) {
      // Any qualifier is ignored here; record() compares it with the field's module when it
      // decodes the same entry afterwards. The first member with the key's name decides.
      if (StripPrefix(member.key) != node.Key) continue;
      std::string_view text;
      // 64-bit integers travel as JSON strings, so key "5" is right for kUint64, while the
      // narrower integer kinds need a bare 5.
      const bool wide = kind == ScalarKind::kInt64 || kind == ScalarKind::kUint64;
      if (kind == ScalarKind::kString || wide) {
        if (member.value.get_string().get(text)) {
          return base::InvalidArgumentError(DataPath(node) + ": key " + base::Quote(node.Key) +
                                            " is not a JSON string");
        }
        auto key = ParseScalar(kind, text);
        if (!key.ok()) {
          return base::InvalidArgumentError(DataPath(node) + ": key " + base::Quote(node.Key) + ": " +
                                            key.error().message());
        }
        return key;
      }
      // Turns away strings, booleans and numbers with a fraction or exponent, so that one of the
      // two value_unsafe reads below is sure to find its type.
      if (!member.value.is_int64() && !member.value.is_uint64()) {
        return base::InvalidArgumentError(DataPath(node) + ": key " + base::Quote(node.Key) + " is not a JSON integer");
      }
      // JSON integers arrive as int64 unless they exceed it.
      auto key = member.value.is_int64() ? FitScalar(kind, member.value.get_int64().value_unsafe(), true)
                                         : FitScalar(kind, member.value.get_uint64().value_unsafe(), false);
      if (!key.ok()) {
        return base::InvalidArgumentError(DataPath(node) + ": key " + base::Quote(node.Key) + ": " +
                                          key.error().message());
      }
      return key;
    }
    // Reached when no member carries the key's name, which includes an empty object.
    return base::InvalidArgumentError(DataPath(node) + ": a list entry lacks its key " + base::Quote(node.Key));
  }

  // Stays the same through the recursion while dest changes to nested records, so leaves at every
  // depth look up enumerations in one place. It is held by reference and must outlive the Decoder.
  const GeneratedRecord& enumSource_;
  const bool ignoreExtra_;
};

}  // namespace

base::Error Decode(const SchemaNode& node, simdjson::dom::element json, GeneratedRecord& dest,
                   const GeneratedRecord& enumSource, std::span<const DecodeOption> opts) {
  const bool ignoreExtra = std::find(opts.begin(), opts.end(), DecodeOption::IgnoreExtraFields) != opts.end();
  return Decoder(enumSource, ignoreExtra).record(node, json, dest);
}

base::Error Decode(const SchemaNode& node, simdjson::dom::element json, GeneratedRecord& dest,
                   std::span<const DecodeOption> opts) {
  // dest serves as its own source of enumeration types, so it should be a record that knows the
  // types of everything below it.
  return Decode(node, json, dest, dest, opts);
}

base::Error Unmarshal(const SchemaTree& tree, std::string_view json, GeneratedRecord& dest,
                      std::span<const DecodeOption> opts) {
  const std::string_view name = dest.recordType().name();
  const SchemaNode* node = tree.Find(name);
  if (node == nullptr) return base::UnknownError("could not find schema for type " + std::string(name));
  // The parser owns the parsed document and root only points into it, so it has to live until
  // Decode returns.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (auto code = parser.parse(json.data(), json.size()).get(root)) {
    return base::UnknownError(simdjson::error_message(code));
  }
  return Decode(*node, root, dest, opts);
}

}  // namespace yang
