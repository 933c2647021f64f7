#include "tools/gnmi-target/encode.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "tools/gnmi-target/jsonText.h"

namespace gnmitarget {

namespace {

// Leaves of the interfaces model that RFC 7951 writes as strings because they
// are 64 bits wide (counter64, timeticks64).
constexpr std::string_view k64BitLeaves[] = {
    "carrier-transitions", "in-broadcast-pkts", "in-discards", "in-errors",    "in-fcs-errors",
    "in-multicast-pkts",   "in-octets",         "in-pkts",     "in-unicast-pkts", "in-unknown-protos",
    "last-change",         "last-clear",        "out-broadcast-pkts", "out-discards", "out-errors",
    "out-multicast-pkts",  "out-octets",        "out-pkts",    "out-unicast-pkts"};

template <typename T>
bool parseInteger(std::string_view text, T& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

void setScalar(std::string_view name, const Scalar& value, gnmi::TypedValue& typed) {
  if (std::holds_alternative<std::monostate>(value)) {
    typed.set_json_ietf_val("[null]");
  } else if (const bool* b = std::get_if<bool>(&value)) {
    typed.set_bool_val(*b);
  } else if (const int64_t* i = std::get_if<int64_t>(&value)) {
    if (*i < 0) typed.set_int_val(*i); else typed.set_uint_val(static_cast<uint64_t>(*i));
  } else if (const uint64_t* u = std::get_if<uint64_t>(&value)) {
    typed.set_uint_val(*u);
  } else if (const double* d = std::get_if<double>(&value)) {
    typed.set_float_val(static_cast<float>(*d));
  } else {
    const std::string_view text = std::get<Text>(value).view();
    uint64_t unsignedValue;
    int64_t signedValue;
    if (Is64BitLeaf(name) && parseInteger(text, unsignedValue)) typed.set_uint_val(unsignedValue);
    else if (Is64BitLeaf(name) && parseInteger(text, signedValue)) typed.set_int_val(signedValue);
    else typed.set_string_val(std::string(text));
  }
}

}  // namespace

bool Is64BitLeaf(std::string_view name) {
  return std::find(std::begin(k64BitLeaves), std::end(k64BitLeaves), name) != std::end(k64BitLeaves);
}

void AppendUpdate(const Node& node, const gnmi::Path& path, gnmi::Encoding encoding, gnmi::Notification& notification) {
  gnmi::Update* update = notification.add_update();
  *update->mutable_path() = path;
  switch (encoding) {
    case gnmi::PROTO: *update->mutable_val() = ProtoValue(node); break;
    case gnmi::JSON_IETF: update->mutable_val()->set_json_ietf_val(WriteJson(node, true)); break;
    default: update->mutable_val()->set_json_val(WriteJson(node, false)); break;
  }
}

gnmi::TypedValue ProtoValue(const Node& node) {
  gnmi::TypedValue typed;
  if (node.kind == Node::Kind::kLeafList) {
    gnmi::ScalarArray* array = typed.mutable_leaflist_val();
    for (const auto& item : node.children) setScalar(node.name, item->value, *array->add_element());
  } else {
    setScalar(node.name, node.value, typed);
  }
  return typed;
}

void AppendLeafUpdates(const Node& node, gnmi::Path& path, gnmi::Encoding encoding, uint64_t since,
                       gnmi::Notification& notification) {
  if (node.changed <= since) return;
  if (node.kind == Node::Kind::kLeaf || node.kind == Node::Kind::kLeafList) {
    AppendUpdate(node, path, encoding, notification);
    return;
  }
  for (const auto& child : node.children) {
    if (child->kind == Node::Kind::kList) {
      for (const auto& entry : child->children) {
        gnmi::PathElem* elem = path.add_elem();
        elem->set_name(entry->name.str());
        for (const Node* key : EntryKeys(*entry)) (*elem->mutable_key())[key->name.str()] = ScalarText(key->value);
        AppendLeafUpdates(*entry, path, encoding, since, notification);
        path.mutable_elem()->RemoveLast();
      }
      continue;
    }
    path.add_elem()->set_name(child->name.str());
    AppendLeafUpdates(*child, path, encoding, since, notification);
    path.mutable_elem()->RemoveLast();
  }
}

void AppendMatchUpdates(Match&& match, gnmi::Encoding encoding, gnmi::Notification& notification) {
  const Node& node = *match.node;
  bool subtree = node.kind == Node::Kind::kContainer || node.kind == Node::Kind::kList;
  if (encoding == gnmi::PROTO && subtree) {
    AppendLeafUpdates(node, match.path, encoding, 0, notification);
    return;
  }
  gnmi::Update* update = notification.add_update();
  update->mutable_path()->Swap(&match.path);
  if (encoding == gnmi::PROTO) *update->mutable_val() = ProtoValue(node);
  else if (encoding == gnmi::JSON_IETF) update->mutable_val()->set_json_ietf_val(WriteJson(node, true));
  else update->mutable_val()->set_json_val(WriteJson(node, false));
}

}  // namespace gnmitarget
