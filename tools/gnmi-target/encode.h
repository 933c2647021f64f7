#pragma once

#include <cstdint>

#include "platform/gnmi/gnmi.pb.h"
#include "platform/yang/dataTree.h"
#include "tools/gnmi-target/paths.h"

namespace gnmitarget {

// The value of a leaf or leaf-list in an answer's encoding: PROTO a typed
// value (yang::LeafTypedValue: integers as int_val or uint_val by their type,
// identities "module:name", empty as json_ietf_val "[null]"), JSON and
// JSON_IETF its RFC 7951 text.
gnmi::TypedValue EncodedLeaf(const yang::DataTree& tree, const yang::Node& leaf, gnmi::Encoding encoding);

// Appends one Update per leaf or leaf-list at or below node whose change is
// newer than `since` (0: every one). path is node's concrete path.
void AppendLeafUpdates(const yang::DataTree& tree, const yang::Node& node, const gnmi::Path& path,
                       gnmi::Encoding encoding, uint64_t since, gnmi::Notification& notification);

// Appends a Get's answer for one match: PROTO one typed update per leaf,
// JSON and JSON_IETF one update with the match's whole subtree (JSON_IETF
// names qualified with their module at the top and where it changes, JSON
// never). The match's path moves into the answer where it can, so a large
// answer is not built twice.
void AppendMatchUpdates(const yang::DataTree& tree, Match&& match, gnmi::Encoding encoding,
                        gnmi::Notification& notification);

}  // namespace gnmitarget
