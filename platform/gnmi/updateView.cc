/*
 * Decodes an Update in two stages: Parse fills views that point into the wire bytes, then
 * AssignPath and AssignValue copy those views into protobuf messages. Each message level walked
 * here goes through forEachField, whose callback reads or skips one field, and a false at an inner
 * level ends the whole parse. The keys of all elements of a path share one vector, in which each
 * element owns an index range. As the views own no bytes, the encoding must outlive the assign
 * calls.
 */
#include "platform/gnmi/updateView.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/io/coded_stream.h>

#include <cstring>

#include "platform/gnmi/internal/utf8.h"
#include "platform/gnmi/internal/wireReader.h"

namespace gnmi {

namespace {

using W = WireType;

// The next field of reader: false at the end or when the tag does not parse
// (then *ok is false).
bool nextField(WireReader& reader, uint32_t* tag, bool* ok) {
  // *ok is left untouched here, so the caller must start it as true; an empty encoding then counts
  // as well formed.
  if (reader.AtEnd()) return false;
  *ok = reader.ReadTag(tag);
  return *ok;
}

bool readText(WireReader& reader, std::string_view* text) { return reader.ReadBytes(text) && ValidUtf8(*text); }

// Reads every field with read(tag, reader), which returns false for a field
// that does not parse and skips what it does not know.
template <typename ReadField>
bool forEachField(std::string_view encoding, ReadField read) {
  WireReader reader(encoding);
  uint32_t tag;
  bool ok = true;
  while (nextField(reader, &tag, &ok)) {
    if (!read(tag, reader)) return false;
  }
  return ok;
}

// An absent key or value stays empty, and a repeated one keeps its last occurrence.
bool readMapEntry(std::string_view encoding, KeyView* entry) {
  *entry = {};
  return forEachField(encoding, [&](uint32_t tag, WireReader& reader) {
    // The case labels match field number and wire type together, so field 1 sent as a varint falls
    // to the default and is skipped as unknown.
    switch (tag) {
      case WireTag(1, W::kLengthDelimited): return readText(reader, &entry->key);
      case WireTag(2, W::kLengthDelimited): return readText(reader, &entry->value);
      default: return reader.Skip(tag);
    }
  });
}

// Appends one element to path, and its keys to the shared path.keys. With two keys already stored,
// an element with one key of its own gets the range [2, 3).
bool readElem(std::string_view encoding, PathView& path) {
  ElemView elem;
  // Indices stay right when path.keys grows and moves its storage; pointers would not.
  elem.keysBegin = elem.keysEnd = static_cast<uint32_t>(path.keys.size());
  const bool ok = forEachField(encoding, [&](uint32_t tag, WireReader& reader) {
    std::string_view bytes;
    switch (tag) {
      case WireTag(1, W::kLengthDelimited): return readText(reader, &elem.name);
      case WireTag(2, W::kLengthDelimited):
        // The entry is appended before it is read, so a bad one stays in path.keys, but keysEnd
        // does not count it.
        if (!reader.ReadBytes(&bytes) || !readMapEntry(bytes, &path.keys.emplace_back())) return false;
        ++elem.keysEnd;
        return true;
      default: return reader.Skip(tag);
    }
  });
  path.elems.push_back(elem);
  return ok;
}

// The kinds that are messages of their own; protobuf checks them, as they are rare.
bool validMessage(TypedValue::ValueCase kind, std::string_view encoding) {
  const auto size = static_cast<int>(encoding.size());
  // The parsed message is thrown away and only the verdict kept; mergeParts parses the bytes again
  // when a value is filled. Merge calls this just for the kinds isMessageKind accepts, so the
  // default means any_val.
  switch (kind) {
    case TypedValue::kDecimalVal: return Decimal64().ParseFromArray(encoding.data(), size);
    case TypedValue::kLeaflistVal: return ScalarArray().ParseFromArray(encoding.data(), size);
    default: return google::protobuf::Any().ParseFromArray(encoding.data(), size);
  }
}

// How a field of the value is read: the kind it selects, the wire type it must arrive with, and
// whether its bytes must be UTF-8. Entry 0 of the table only fills the slot, so that field numbers
// can serve as indices.
struct ValueField {
  TypedValue::ValueCase kind;
  WireType wire;
  bool utf8;  // a string field, not bytes
};

// Indexed by field number.
constexpr ValueField kValueFields[] = {
    {TypedValue::VALUE_NOT_SET, W::kVarint, false},
    {TypedValue::kStringVal, W::kLengthDelimited, true},
    {TypedValue::kIntVal, W::kVarint, false},
    {TypedValue::kUintVal, W::kVarint, false},
    {TypedValue::kBoolVal, W::kVarint, false},
    {TypedValue::kBytesVal, W::kLengthDelimited, false},
    {TypedValue::kFloatVal, W::kFixed32, false},
    {TypedValue::kDecimalVal, W::kLengthDelimited, false},
    {TypedValue::kLeaflistVal, W::kLengthDelimited, false},
    {TypedValue::kAnyVal, W::kLengthDelimited, false},
    {TypedValue::kJsonVal, W::kLengthDelimited, false},
    {TypedValue::kJsonIetfVal, W::kLengthDelimited, false},
    {TypedValue::kAsciiVal, W::kLengthDelimited, true},
    {TypedValue::kProtoBytes, W::kLengthDelimited, false},
};

// These kinds are collected in parts, because a repeated message merges with the one before it,
// while a repeated scalar replaces it.
bool isMessageKind(TypedValue::ValueCase kind) {
  return kind == TypedValue::kDecimalVal || kind == TypedValue::kLeaflistVal || kind == TypedValue::kAnyVal;
}

}  // namespace

void PathView::Clear() {
  // elems and keys must be cleared together, since the elements hold indices into keys.
  elems.clear();
  keys.clear();
  element.clear();
  origin = target = {};
}

// Adds to what the path already holds: elements are appended, while a later origin or target
// replaces the earlier one. An encoding with element a, then a second one with element b, gives a,
// b.
bool PathView::Merge(std::string_view encoding) {
  return forEachField(encoding, [&](uint32_t tag, WireReader& reader) {
    std::string_view bytes;
    switch (tag) {
      case WireTag(1, W::kLengthDelimited):
        if (!readText(reader, &bytes)) return false;
        element.push_back(bytes);
        return true;
      case WireTag(2, W::kLengthDelimited): return readText(reader, &origin);
      case WireTag(3, W::kLengthDelimited): return reader.ReadBytes(&bytes) && readElem(bytes, *this);
      case WireTag(4, W::kLengthDelimited): return readText(reader, &target);
      default: return reader.Skip(tag);
    }
  });
}

void ValueView::Clear() {
  present = false;
  kind = TypedValue::VALUE_NOT_SET;
  text = {};
  number = 0;
  parts.clear();
}

// Follows protobuf's oneof rules: the last known field decides kind, scalars overwrite each other,
// and message kinds gather parts. Without a known field, kind stays as it was.
bool ValueView::Merge(std::string_view encoding) {
  present = true;
  return forEachField(encoding, [&](uint32_t tag, WireReader& reader) {
    const uint32_t field = tag >> 3;
    // The range test must precede the table lookup. Tag 18 is field 2 with wire type 2, but
    // int_val is a varint, so that field is skipped and kind does not change.
    if (field >= std::size(kValueFields) || field == 0 || (tag & 7) != static_cast<uint32_t>(kValueFields[field].wire)) {
      return reader.Skip(tag);  // protobuf keeps such fields as unknown ones
    }
    const ValueField& info = kValueFields[field];
    switch (info.wire) {
      case WireType::kVarint:
        if (!reader.ReadVarint(&number)) return false;
        // Every nonzero varint means true, so 5 is stored as 1.
        if (info.kind == TypedValue::kBoolVal) number = number != 0;
        break;
      case WireType::kFixed32:
        // Keeps the raw bits; AssignValue turns them back into a float.
        if (!reader.ReadFixed(4, &number)) return false;
        break;
      default: {
        std::string_view bytes;
        if (!reader.ReadBytes(&bytes) || (info.utf8 && !ValidUtf8(bytes))) return false;
        if (isMessageKind(info.kind)) {
          if (!validMessage(info.kind, bytes)) return false;
          // Another kind's parts must not be merged into this one. The same kind again adds a
          // part, so two decimal_val fields in a row leave two.
          if (kind != info.kind) parts.clear();
          parts.push_back(bytes);
        } else {
          text = bytes;
        }
      }
    }
    // A scalar ends a run of parts: after decimal_val, int_val, decimal_val, only the last
    // decimal_val is left.
    if (!isMessageKind(info.kind)) parts.clear();
    kind = info.kind;
    return true;
  });
}

// Clears everything first, so a view can be used again even after a failed parse. Repeated path or
// val fields are merged in wire order. After a false result the views hold only what was read
// before the bad field.
bool UpdateView::Parse(std::string_view encoding) {
  path.Clear();
  val.Clear();
  older = false;
  this->encoding = encoding;
  return forEachField(encoding, [&](uint32_t tag, WireReader& reader) {
    std::string_view bytes;
    switch (tag) {
      case WireTag(1, W::kLengthDelimited): return reader.ReadBytes(&bytes) && path.Merge(bytes);
      case WireTag(2, W::kLengthDelimited):  // the older value: bytes and an enumeration
        older = true;
        // Steps through the inner fields instead of passing over the block, so that a malformed
        // one fails the parse.
        return reader.ReadBytes(&bytes) && forEachField(bytes, [](uint32_t t, WireReader& r) { return r.Skip(t); });
      case WireTag(3, W::kLengthDelimited): return reader.ReadBytes(&bytes) && val.Merge(bytes);
      default: return reader.Skip(tag);
    }
  });
}

namespace {

void assignKeys(const PathView& view, const ElemView& from, PathElem& elem) {
  const uint32_t count = from.keysEnd - from.keysBegin;
  // Both must be empty: if elem still has keys from an earlier update, the code below has to
  // remove them.
  if (count == 0 && elem.key().empty()) return;  // most elements have none, before and now
  auto& keys = *elem.mutable_key();
  // The common case, one key as in the member before: only its value changes.
  if (count == 1 && keys.size() == 1) {
    const KeyView& entry = view.keys[from.keysBegin];
    // A map's key cannot be changed in place, so a different key falls through to the rebuild.
    if (auto it = keys.begin(); it->first == entry.key) {
      it->second.assign(entry.value);
      return;
    }
  }
  keys.clear();
  for (uint32_t i = from.keysBegin; i < from.keysEnd; ++i) {
    const KeyView& entry = view.keys[i];
    // Indexing lets a later duplicate win: a=1 followed by a=2 leaves a=2.
    keys[std::string(entry.key)].assign(entry.value);
  }
}

// The parts were checked when they were read.
void mergeParts(const std::vector<std::string_view>& parts, google::protobuf::MessageLite& message) {
  // Merging the parts one after another gives the same message as parsing them joined together.
  for (std::string_view part : parts) {
    google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(part.data()), static_cast<int>(part.size()));
    (void)message.MergeFromCodedStream(&in);
  }
}

}  // namespace

// Rewrites path in place, with at counting the elements written from both views. If path holds 5
// elements, prefix 2 and own 1, the first three are overwritten and the last two removed.
void AssignPath(const PathView& prefix, const PathView& own, Path& path) {
  auto& elems = *path.mutable_elem();
  int at = 0;
  for (const PathView* view : {&prefix, &own}) {
    for (const ElemView& from : view->elems) {
      // Add runs only when at equals the size, so the new element lands at index at.
      PathElem& elem = at < elems.size() ? elems[at] : *elems.Add();
      // Neighbouring updates mostly share their names, which then stay.
      if (elem.name() != from.name) elem.mutable_name()->assign(from.name);
      // The view passed must be the one that from belongs to, as the key range indexes that view's
      // keys.
      assignKeys(*view, from, elem);
      ++at;
    }
  }
  while (elems.size() > at) elems.RemoveLast();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (path.element_size() != 0) path.clear_element();
  for (std::string_view text : own.element) path.add_element()->assign(text);
#pragma GCC diagnostic pop
  if (path.origin() != own.origin) path.mutable_origin()->assign(own.origin);
  if (path.target() != own.target) path.mutable_target()->assign(own.target);
}

// Setting one member of the oneof drops any other, so the scalar cases need no clear. If value
// already holds the same string kind, assign can reuse its storage.
void AssignValue(const ValueView& view, TypedValue& value) {
  switch (view.kind) {
    case TypedValue::kStringVal: value.mutable_string_val()->assign(view.text); break;
    // The cast restores the sign: a number with all 64 bits set becomes -1.
    case TypedValue::kIntVal: value.set_int_val(static_cast<int64_t>(view.number)); break;
    case TypedValue::kUintVal: value.set_uint_val(view.number); break;
    case TypedValue::kBoolVal: value.set_bool_val(view.number != 0); break;
    case TypedValue::kBytesVal: value.mutable_bytes_val()->assign(view.text); break;
    case TypedValue::kFloatVal: {
      float number;
      const auto bits = static_cast<uint32_t>(view.number);
      // Copies the bit pattern, where a cast would convert the integer's value: 0x3F800000 becomes
      // 1.0.
      std::memcpy(&number, &bits, sizeof number);
      value.set_float_val(number);
      break;
    }
    case TypedValue::kJsonVal: value.mutable_json_val()->assign(view.text); break;
    case TypedValue::kJsonIetfVal: value.mutable_json_ietf_val()->assign(view.text); break;
    case TypedValue::kAsciiVal: value.mutable_ascii_val()->assign(view.text); break;
    case TypedValue::kProtoBytes: value.mutable_proto_bytes()->assign(view.text); break;
    case TypedValue::kDecimalVal:
      // mergeParts only adds to a message, so whatever value holds from an earlier update has to
      // go first.
      value.clear_value();
      mergeParts(view.parts, *value.mutable_decimal_val());
      break;
    case TypedValue::kLeaflistVal:
      // Without this, the new list's entries would be appended to the previous list's.
      value.clear_value();
      mergeParts(view.parts, *value.mutable_leaflist_val());
      break;
    case TypedValue::kAnyVal:
      value.clear_value();
      mergeParts(view.parts, *value.mutable_any_val());
      break;
    // Also the result for a val that was present but held no known field.
    case TypedValue::VALUE_NOT_SET: value.clear_value(); break;
  }
}

}  // namespace gnmi
