#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gnmi/gnmi.pb.h"

namespace gnmi {

// The parts of an Update that a decoder reads, as views into its encoding:
// valid while the encoding lives. Each Merge reads one more occurrence of the
// message and combines it as protobuf merges repeated occurrences; it returns
// false for bytes that protobuf's parser refuses (invalid UTF-8 in a string
// field included). The vectors keep their capacity across Clear, so one view
// serves a whole answer without allocating.

struct KeyView {
  std::string_view key;
  std::string_view value;
};

struct ElemView {
  std::string_view name;
  uint32_t keysBegin = 0;  // [keysBegin, keysEnd) of PathView::keys
  uint32_t keysEnd = 0;
};

struct PathView {
  std::vector<ElemView> elems;
  std::vector<KeyView> keys;  // in wire order; a later entry for the same key wins
  std::vector<std::string_view> element;  // the older element texts
  std::string_view origin;
  std::string_view target;

  void Clear();
  bool Merge(std::string_view encoding);
};

struct ValueView {
  bool present = false;  // the update carries a val, even an empty one
  TypedValue::ValueCase kind = TypedValue::VALUE_NOT_SET;
  std::string_view text;  // string_val, bytes_val, json_val, json_ietf_val, ascii_val, proto_bytes
  uint64_t number = 0;    // int_val (two's complement), uint_val, bool_val, float_val's bits
  std::vector<std::string_view> parts;  // the encodings of decimal_val, leaflist_val or any_val, merged in order

  void Clear();
  bool Merge(std::string_view encoding);
};

struct UpdateView {
  PathView path;
  ValueView val;
  bool older = false;  // the update carries the older, deprecated `value` too
  std::string_view encoding;  // the bytes Parse read, for a reader that wants the whole message

  // Reads one Update encoding afresh; its value and duplicates are checked, not kept.
  bool Parse(std::string_view encoding);
};

// Makes path the message that prefix's elements followed by own's describe,
// the element texts, origin and target being own's. Reuses what path holds, so
// filling the same message for each update of an answer allocates little.
void AssignPath(const PathView& prefix, const PathView& own, Path& path);

// Makes value the message view describes.
void AssignValue(const ValueView& view, TypedValue& value);

}  // namespace gnmi
