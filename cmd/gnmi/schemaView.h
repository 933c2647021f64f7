#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/yang/dataModel.h"
#include "platform/yang/schemaNode.h"

namespace probe {

// The model as `gnmi schema` shows it: nodes found by path text and described
// for people (text) or scripts (JSON). Paths shown are data paths without
// keys or module names ("/interfaces/interface/config/mtu"). Pure functions of
// their arguments; any thread may call them.

// The data path of node: its ancestors' names joined by "/", "/" for the root.
std::string SchemaPath(const yang::SchemaNode& node);

// The node that path text names below root. Keys ("[name=eth0]") and module
// names ("openconfig-interfaces:interfaces") are ignored, so any instance path
// finds its schema node. Fails with NotFound naming the first element that
// has no node and the children that stand where it should, and with the path
// syntax's own error when the text is malformed.
base::Result<const yang::SchemaNode*> FindSchemaNode(const yang::SchemaNode& root, std::string_view path);

// The key leaf names of a list, in order; none for other nodes.
std::vector<std::string_view> ListKeys(const yang::SchemaNode& node);

// What a node is: "container", "list", "leaf", "leaf-list", "choice", "case",
// "anydata", "anyxml", ..., "root" for the root.
std::string_view NodeKindName(const yang::SchemaNode& node);

// The values an enumeration or identityref leaf (a union holding them, a
// leafref to one) takes: enumeration names, identities as "module:name".
// Empty for other leaves.
std::vector<std::string> LeafValues(const yang::SchemaNode& leaf, const yang::DataModel& model);

// Text for people: kind, config or state, keys, type with its range, length,
// pattern, units and default, the values, then the children to depth levels
// below (0: none) with their kinds. Ends with a line end.
std::string SchemaNodeText(const yang::SchemaNode& node, int depth, const yang::DataModel& model);

// The same as one JSON object without a line end:
// {"path":"/a/b","name":"b","kind":"leaf","config":true,"type":{...},"values":[...],"children":[...]};
// members without content are left out.
std::string SchemaNodeJson(const yang::SchemaNode& node, int depth, const yang::DataModel& model);

// Every node at or below from whose name holds word (ignoring case), in
// document order.
std::vector<const yang::SchemaNode*> SearchSchema(const yang::SchemaNode& from, std::string_view word);

// One line (no line end) naming a found node: its path, kind and type name.
std::string SchemaMatchText(const yang::SchemaNode& node);
std::string SchemaMatchJson(const yang::SchemaNode& node);

}  // namespace probe
