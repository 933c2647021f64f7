#pragma once

#include <string>

#include "platform/yang/schemaTree.h"

namespace yang {

// The first difference between two trees, node by node: every member of every
// node and type, the children in order, parent links, Augmented entries and
// the structname index. "" when they hold the same.
std::string DiffSchemaTrees(const SchemaTree& a, const SchemaTree& b);

}  // namespace yang
