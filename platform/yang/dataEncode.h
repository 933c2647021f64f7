#pragma once

#include <functional>
#include <string>

#include "platform/gnmi/gnmi.pb.h"
#include "platform/yang/dataTree.h"

namespace yang {

struct DataEncodeOptions {
  // Two spaces per level, "name": value, one member or entry per line, empty
  // objects as {} (as the record encoder indents); else compact, without any
  // blank or line break.
  bool indent = false;
  // Member names carry "module:" as RFC 7951 has them (see EncodeJsonTree);
  // false: never, as gNMI's plain JSON encoding writes them.
  bool qualified = true;
};

// EncodeJsonTree writes node of a tree, and everything below it, as RFC 7951
// JSON text, the inverse of DecodeJson at node's path: a container or entry as
// an object, a list node as the array of its entries, a leaf-list node as the
// array of its items, a leaf as its value. Members come in the node's order
// (schema order, entries' keys first; entries and items as the tree orders
// them). Names are "module:name" at the top level of the text and wherever the
// module changes, else bare. Values: 64-bit integers and decimal64 as strings,
// other integers as numbers, booleans true/false, empty as [null],
// enumerations by name, identities "module:name", texts as JSON strings (RFC
// 8259 escapes, bytes that are not UTF-8 as U+FFFD). A present empty container
// is {}. No line end follows. decode(encode(tree)) is the same tree, and for a
// text this writes, encode(decode(text)) is the same text.
std::string EncodeJsonTree(const DataTree& tree, const Node& node, const DataEncodeOptions& options = {});

// The value of a leaf or leaf-list node as a gNMI TypedValue, for PROTO
// encoding: int_val for signed and uint_val for unsigned integers, bool_val,
// decimal_val (digits and precision) for decimal64, string_val for texts,
// enumerations and identities ("module:name"), bytes_val for binary (the
// decoded bytes), leaflist_val for a leaf-list node, and for empty a
// json_ietf_val "[null]". Other shapes: json_ietf_val of EncodeJsonTree.
gnmi::TypedValue LeafTypedValue(const DataTree& tree, const Node& node);

// WalkLeaves calls fn for every leaf and every leaf-list node at or below node,
// in tree order, with its full path (nodePath, the path of node, extended by
// the names and keys on the way; no module prefixes). Subtrees whose stamp is
// not above since are skipped, so since = 0 walks everything and since = an
// earlier Version() walks what changed after it. Recurses along the schema's
// depth only.
void WalkLeaves(const DataTree& tree, const Node& node, const gnmi::Path& nodePath, uint64_t since,
                const std::function<void(const gnmi::Path& path, const Node& leaf)>& fn);

}  // namespace yang
