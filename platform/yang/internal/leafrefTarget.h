#pragma once

#include <string_view>

#include "platform/yang/schemaNode.h"

namespace yang {

// The schema node a leafref's path names, relative to leaf or from the root;
// predicates and "module:" prefixes do not change it. nullptr when a step
// names no node.
const SchemaNode* LeafrefTarget(const SchemaNode& leaf, std::string_view path);

}  // namespace yang
