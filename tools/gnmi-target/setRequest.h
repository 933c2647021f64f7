#pragma once

#include <vector>

#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"
#include "tools/gnmi-target/encodings.h"
#include "tools/gnmi-target/tree.h"

namespace gnmitarget {

// Applies a SetRequest to the tree as gNMI 0.7.0 describes it: its deletes,
// then its replaces, then its updates, all or nothing. A failing operation
// leaves the tree exactly as it was and gives that operation's error, its
// text beginning with the operation and its path.
//
// - Paths name one node: no "*", list elements keyed (a list without keys
//   names the whole list), below the top level: the tree's top-level members
//   and the OpenConfig catalogue's top-level containers.
// - Delete removes the node; a missing one is no error; key leaves stay.
// - Replace makes the node exactly the value; update merges the value into it.
//   Missing nodes on the way are created, list entries with their keys.
// - Values: json_ietf_val, json_val or a scalar TypedValue (strings, integers,
//   booleans, finite floats, decimals, leaf-lists), each only when its
//   encoding is served (JSON_IETF, JSON, PROTO). The value's shape must fit
//   the node: a scalar for a leaf, an array of scalars for a leaf-list, an
//   object for a container or list entry, an array of objects for a list.
//   New entries are keyed as their list's entries are.
// - An update or replace the tree takes fails with its verdict, the
//   catalogue's (CheckConfigUpdates, made before the lock is taken): one
//   error per replace, then per update, in request order.
// InvalidArgument for a malformed path or value, NotFound for a path outside
// the tree's models, Unimplemented for an encoding not served.
base::Result<gnmi::SetResponse> ApplySet(Tree& tree, const gnmi::SetRequest& request, const Encodings& encodings,
                                         const std::vector<base::Error>& verdicts);

}  // namespace gnmitarget
