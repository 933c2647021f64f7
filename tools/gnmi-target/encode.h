#pragma once

#include <cstdint>

#include "platform/base/error.h"
#include "platform/gnmi/gnmi.pb.h"
#include "tools/gnmi-target/paths.h"
#include "tools/gnmi-target/tree.h"

namespace gnmitarget {

// Whether a leaf of the interfaces model is 64 bits wide (counter64,
// timeticks64), which RFC 7951 writes as a string.
bool Is64BitLeaf(std::string_view name);

// The typed value of a leaf or leaf-list. Non-negative integers are uint_val,
// negative ones int_val, decimals float_val; the strings RFC 7951 uses for the
// interfaces model's 64-bit counters and times become integers again. The
// empty type, which has no typed form, goes as json_ietf_val "[null]".
gnmi::TypedValue ProtoValue(const Node& node);

// Appends one Update of a leaf or leaf-list at path: PROTO a typed value,
// JSON and JSON_IETF its JSON text.
void AppendUpdate(const Node& leaf, const gnmi::Path& path, gnmi::Encoding encoding, gnmi::Notification& notification);

// Appends one Update per leaf or leaf-list at or below node whose change is
// newer than `since` (0: every one). path is node's concrete path; it is
// extended while walking and restored afterwards. PROTO gives typed values,
// JSON and JSON_IETF each leaf's JSON text.
void AppendLeafUpdates(const Node& node, gnmi::Path& path, gnmi::Encoding encoding, uint64_t since,
                       gnmi::Notification& notification);

// Appends a Get's answer for one match: PROTO one typed update per leaf,
// JSON and JSON_IETF one update with the match's whole subtree. The match's
// path moves into the answer where it can, so a large answer is not built twice.
void AppendMatchUpdates(Match&& match, gnmi::Encoding encoding, gnmi::Notification& notification);

}  // namespace gnmitarget
