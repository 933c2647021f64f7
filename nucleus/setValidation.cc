/*
 * Checks the changes of a SetRequest against the catalogue model, and rewrites bare texts into
 * values that fit their leaves. ValidateSetRequest gives each replace and update a tree of its
 * own, so no change is judged in the light of another, and the helpers append what they find to
 * one shared list. TakeTextsAsStrings edits the request in place and reports nothing; to have an
 * effect on validation it must run first, since validation judges the values as they stand.
 */
#include "nucleus/setValidation.h"

#include <simdjson.h>

#include <string>

#include "nucleus/catalogueModel.h"
#include "nucleus/violationText.h"
#include "platform/yang/dataDecode.h"
#include "platform/yang/dataEncode.h"
#include "platform/yang/dataValidate.h"

namespace nucleus {

namespace {

constexpr yang::DataDecodeOptions kConfiguration{.configOnly = true};

SetViolation violationAt(std::string path, std::string reason) {
  yang::Violation once = SaidOnce({std::move(path), std::move(reason)});
  return {std::move(once.path), std::move(once.reason)};
}

void add(const yang::Violations& violations, std::vector<SetViolation>& out) {
  for (const yang::Violation& violation : violations) out.push_back(violationAt(violation.path, violation.reason));
}

// The change's data path: the prefix's elements, then its own.
gnmi::Path joined(const gnmi::Path& prefix, const gnmi::Path& path) {
  gnmi::Path full = prefix;
  for (const gnmi::PathElem& elem : path.elem()) *full.add_elem() = elem;
  return full;
}

// A delete removes whatever it names; it has to name configuration.
void checkDelete(const gnmi::Path& prefix, const gnmi::Path& path, std::vector<SetViolation>& out) {
  // The tree stays empty and serves only to look the path up in the schema, so whether any data
  // exists there plays no part.
  const yang::DataTree tree(CatalogueModel());
  std::string where = yang::PathText(joined(prefix, path));
  auto node = tree.FindSchema(prefix, path);
  if (!node.ok()) {
    out.push_back(violationAt(std::move(where), node.error().message()));
  } else if (!(*node)->IsConfig()) {
    // Pushed without violationAt, as this reason does not begin with the path.
    out.push_back({std::move(where), "state data, not configuration"});
  }
}

void checkChange(const gnmi::Path& prefix, const gnmi::Update& update, yang::DecodeMode mode,
                 std::vector<SetViolation>& out) {
  yang::DataTree tree(CatalogueModel());
  // Violations found here do not stop the check: the tree is validated even when part of the
  // update was refused.
  add(yang::DecodeUpdate(tree, prefix, update, mode, kConfiguration), out);
  // What did decode is checked as a whole: keys against the leaves they refer to.
  add(yang::ValidateTree(tree, {.configOnly = true}), out);
}

// One member that takes text is enough for a union, however deeply nested: a union of a number and
// an enumeration gives true.
bool takesText(const yang::YangType& type) {
  switch (type.Kind) {
    case yang::TypeKind::kString:
    case yang::TypeKind::kEnumeration:
    case yang::TypeKind::kIdentityref: return true;
    case yang::TypeKind::kUnion:
      for (const yang::YangType* member : type.Type) {
        if (takesText(*member)) return true;
      }
      return false;
    default: return false;
  }
}

const std::string* jsonText(const gnmi::TypedValue& value) {
  if (value.value_case() == gnmi::TypedValue::kJsonIetfVal) return &value.json_ietf_val();
  if (value.value_case() == gnmi::TypedValue::kJsonVal) return &value.json_val();
  return nullptr;
}

// The text as the leaf's value in JSON, encoded by a tree holding it alone, so
// that an identity gets its module; a text the leaf's type refuses becomes a
// string value, which validation then names with the type's reason.
void takeTextAsString(const gnmi::Path& prefix, gnmi::Update& update) {
  const std::string* text = jsonText(update.val());
  if (text == nullptr) return;
  simdjson::dom::parser parser;
  // Text that parses is JSON already and stays as it is: 1500 is left a number even for a string
  // leaf, while a bare uplink goes on.
  if (!parser.parse(*text).error()) return;
  yang::DataTree tree(CatalogueModel());
  auto node = tree.FindSchema(prefix, update.path());
  if (!node.ok() || (*node)->Type == nullptr) return;
  const yang::SchemaNode* leaf = *node;
  // Only the type test looks at the leafref's target; the value is parsed and stored for the node
  // that the path names.
  if (const yang::SchemaNode* target = CatalogueModel().LeafrefTarget(*leaf)) leaf = target;
  if (leaf->Type == nullptr || !takesText(*leaf->Type)) return;
  auto value = yang::ParseLeafValue(CatalogueModel(), **node, *text);
  const yang::Node* stored = nullptr;
  // SetLeaf's error tests true on failure, so stored is set only when the value parsed, was stored
  // and was found again.
  if (value.ok() && !tree.SetLeaf(prefix, update.path(), *value)) {
    auto found = tree.Find(prefix, update.path());
    if (found.ok()) stored = *found;
  }
  if (stored == nullptr) {
    // Copied first because text points into the update's JSON field, which set_string_val clears
    // when it switches the value to another kind.
    const std::string raw = *text;
    update.mutable_val()->set_string_val(raw);
    return;
  }
  std::string json = yang::EncodeJsonTree(tree, *stored);
  // The result goes back into the field it came from. jsonText lets only two kinds through, so the
  // else branch is json_ietf_val.
  if (update.val().value_case() == gnmi::TypedValue::kJsonVal) {
    update.mutable_val()->set_json_val(std::move(json));
  } else {
    update.mutable_val()->set_json_ietf_val(std::move(json));
  }
}

}  // namespace

std::vector<SetViolation> ValidateSetRequest(const gnmi::SetRequest& request) {
  std::vector<SetViolation> out;
  for (const gnmi::Path& path : request.delete_()) checkDelete(request.prefix(), path, out);
  for (const gnmi::Update& update : request.replace()) {
    checkChange(request.prefix(), update, yang::DecodeMode::kReplace, out);
  }
  for (const gnmi::Update& update : request.update()) {
    checkChange(request.prefix(), update, yang::DecodeMode::kMerge, out);
  }
  return out;
}

void TakeTextsAsStrings(gnmi::SetRequest& request) {
  for (auto* updates : {request.mutable_replace(), request.mutable_update()}) {
    for (gnmi::Update& update : *updates) takeTextAsString(request.prefix(), update);
  }
}

}  // namespace nucleus
